// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A key press as the window's key capture sees it on X11, kept apart from the X11 headers,
// whose macros (KeyPress, Status, Bool) clash with Qt's names.

#include <cstdint>

namespace quorvex {

// What the capture stores for a press of the Qt key `qt_key` with X keycode `keycode` that typed
// `keysym`, no modifier held.
struct CapturedVk {
  uint16_t vk;
  uint8_t mods;
};
CapturedVk CapturedKey(int qt_key, uint32_t keycode, uint32_t keysym);

}  // namespace quorvex
