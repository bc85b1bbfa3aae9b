// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Keys on any layout, as Windows names them: a key that types a Latin letter is that letter's
// virtual key wherever it sits (the German Z key is 'Z'); every other key is the virtual key of
// its place on a US keyboard (the digit row, punctuation, and keys of non-Latin letters: the
// Russian "ф" key is 'A'). Replay inverts the rule on the current layout.

#include <array>
#include <cstdint>

namespace quorvex {

// For each letter 'A'..'Z', the Linux key (KEY_*) that types it on a layout; 0 where no key of
// the layout types it.
using LetterKeys = std::array<uint16_t, 26>;

// 'A'..'Z' for the keysym of a Latin letter of either case, else 0.
char LatinLetter(uint32_t keysym);

// The virtual key of a key at the Linux key position `linux_key` that types `keysym`; 0 when
// neither rule names it.
uint16_t VkOfKey(uint16_t linux_key, uint32_t keysym);

// The Linux key that replays `vk` on a layout: a letter goes to the key that types it, else to
// the letter's US place; every other key goes to its US place. 0: no such key.
uint16_t LinuxKeyOfVk(uint8_t vk, const LetterKeys& letters);

// The letters of `letters` by key, for reading a key's virtual key back: 0 where the key types
// no letter.
char LetterOfLinuxKey(uint16_t linux_key, const LetterKeys& letters);

}  // namespace quorvex
