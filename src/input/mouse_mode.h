// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The Mouse mode: the phone's tilt chooses a point on the screen, a smoothing filter draws the
// pointer toward it, and phone keys click, turn the wheel and go back or forward (ALT+Left,
// ALT+Right). Called on every stream tick while mode 0 runs; each call takes at most one sample
// and one key-down and one key-up code from the session's queues.

#include <array>
#include <cstdint>

#include "core/input_backend.h"
#include "core/session.h"
#include "input/input_ops.h"

namespace quorvex {

// Lives for the whole program: leaving the mode and coming back keeps the filtered position.
struct MouseModeState {
  bool initialised = false;
  double mouse_pos_x = 0, mouse_pos_y = 0;
  double mouse_inertia = 1.0;  // multiplies the smoothing time; a left-button event sets 1000
  HoldFor hold = SleepMs;      // the wait inside ALT+Left and ALT+Right
};

// The phone scan codes of the nine key slots: SELECT (left button), '2' and '3' (right), '4' and
// '1' (middle), UP and DOWN (wheel), LEFT and RIGHT (back, forward). With rotate_keys the phone
// is held upside down: '1' and '3' swap, as do LEFT and RIGHT.
std::array<int32_t, 9> MouseKeyCodes(bool rotate_keys);

// The pointer target of a sample on a screen of width x height pixels, not clamped.
int32_t MouseTargetX(int32_t width, int32_t sample_y);
int32_t MouseTargetY(int32_t height, int32_t sample_x);

void MouseMode(Session& s, InputBackend& in, MouseModeState& st);

}  // namespace quorvex
