// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/keys/key_layout.h"

#include <X11/keysym.h>

#include "platform/keys/vk_table.h"

namespace quorvex {

char LatinLetter(uint32_t keysym) {
  if (keysym >= XK_a && keysym <= XK_z) return static_cast<char>('A' + (keysym - XK_a));
  if (keysym >= XK_A && keysym <= XK_Z) return static_cast<char>('A' + (keysym - XK_A));
  return 0;
}

uint16_t VkOfKey(uint16_t linux_key, uint32_t keysym) {
  if (const char letter = LatinLetter(keysym)) return static_cast<uint16_t>(letter);
  return VkOfLinuxKey(linux_key);
}

uint16_t LinuxKeyOfVk(uint8_t vk, const LetterKeys& letters) {
  if (vk >= 'A' && vk <= 'Z' && letters[vk - 'A'] != 0) return letters[vk - 'A'];
  return VkToLinuxKey(vk);
}

char LetterOfLinuxKey(uint16_t linux_key, const LetterKeys& letters) {
  for (int i = 0; i < 26; ++i) {
    if (letters[i] == linux_key && linux_key != 0) return static_cast<char>('A' + i);
  }
  return 0;
}

}  // namespace quorvex
