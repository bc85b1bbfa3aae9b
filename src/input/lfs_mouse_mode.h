// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The LFS mouse mode, for the mouse steering of the racing game Live For Speed: sideways tilt
// moves the pointer along the screen's vertical centre line; phone '1' and '4' hold W (throttle)
// and S (brake), '*' and '0' tap A and Z. Called on every stream tick while mode 1 runs.

#include <cstdint>

#include "core/input_backend.h"
#include "core/session.h"
#include "input/input_ops.h"

namespace quorvex {

// Lives for the whole program, apart from the Mouse mode's position.
struct LfsMouseState {
  bool initialised = false;
  double lfs_pos_x = 0, lfs_pos_y = 0;
  HoldFor hold = SleepMs;  // the wait inside the taps of A and Z
};

// The pointer's target x for a sample on a screen `width` pixels wide, not clamped.
int32_t LfsTargetX(int32_t width, int32_t sample_x);

void LfsMouseMode(Session& s, InputBackend& in, LfsMouseState& st);

}  // namespace quorvex
