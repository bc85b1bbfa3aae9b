// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Windows virtual-key codes of a PC keyboard with a US layout, and the X keysym and Linux KEY_*
// code that press the same physical key. Either side is 0 where that platform has no such key;
// a code without a mapping is dropped by the backends.

#include <cstdint>
#include <span>

namespace quorvex {

struct VkMapping {
  uint8_t vk;
  uint32_t keysym;     // the key's unshifted X keysym, 0: none
  uint16_t linux_key;  // KEY_* of linux/input-event-codes.h, 0: none
};

// Every mapped virtual key, in ascending order of vk.
std::span<const VkMapping> VkMappings();

// 0 when the key has no X keysym.
uint32_t VkToKeysym(uint8_t vk);
// 0 when the key has no Linux key code.
uint16_t VkToLinuxKey(uint8_t vk);
// The virtual key of a Linux key's place on a US keyboard; 0 when none. A modifier key gives the
// generic SHIFT, CONTROL or MENU, and keypad 5 its Num Lock digit.
uint16_t VkOfLinuxKey(uint16_t linux_key);

}  // namespace quorvex
