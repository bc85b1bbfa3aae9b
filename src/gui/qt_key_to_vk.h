// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Qt key events as Windows virtual-key codes, the currency of keys in rules, mode files and the
// pause key, so that a key captured here names the same key as one captured on Windows.

#include <QString>
#include <cstdint>

class QKeyEvent;

namespace quorvex {

struct VkKey {
  uint16_t vk = 0;   // 0: a key without a virtual-key code
  uint8_t mods = 0;  // bit 0 SHIFT, bit 1 ALT, bit 2 CTRL
};

// The virtual key of the event's key as Windows assigns it on any layout: a key that types a
// Latin letter is that letter, every other character key the key in its place on a US keyboard
// (a shifted character names its key: '!' is the key 1; the Russian "ф" is A). Function and
// navigation keys and the keypad have their own codes; SHIFT, CONTROL and ALT give their generic
// codes whichever hand. A modifier key's own press counts it as held. An event without native
// codes is taken as from a US keyboard.
VkKey QtKeyToVk(const QKeyEvent& event);

// How the pause-key capture shows a key: a blank, then the name a person knows it by (" F5",
// " Pause", " Page Up"), else the key's character (" P", " 7", " ;"), else its code in hex
// (" 0xE8").
QString PauseKeyText(uint32_t vk);

}  // namespace quorvex
