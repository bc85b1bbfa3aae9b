// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <memory>

#include "core/key_state.h"

namespace quorvex {

// The X display `display_name` (":1"; nullptr: $DISPLAY); nullptr when it cannot be opened.
std::unique_ptr<KeyState> OpenX11KeyState(const char* display_name);
// The X display of $DISPLAY, or a NullKeyState without one.
std::unique_ptr<KeyState> OpenKeyState();

}  // namespace quorvex
