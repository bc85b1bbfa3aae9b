// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Which keys of an X display type the Latin letters, in the layout (group) now active.

#include <X11/Xlib.h>

#include "platform/keys/key_layout.h"

namespace quorvex {

// The keys of the display's keymap that type each letter without or with SHIFT in the active
// group, as Linux keys (X keycode - 8). All 0 when the display has no XKB.
LetterKeys XLetterKeys(Display* display);

// The keysym of an X keycode in the active group without SHIFT; 0 where there is none.
unsigned long XBaseKeysym(Display* display, unsigned keycode);

}  // namespace quorvex
