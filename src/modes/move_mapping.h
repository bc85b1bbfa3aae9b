// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The "MouseMoveBy" bars are cubic, so that small steps get most of the bar: a bar position p
// of a bar whose maximum is M stands for the step p³ / M², and back by the cube root. Both
// directions round half away from zero.

#include <cstdint>

namespace quorvex {

inline constexpr int32_t kMoveBarMax = 1000;

int32_t MoveStepOfPosition(int32_t position, int32_t max = kMoveBarMax);
int32_t MovePositionOfStep(int32_t step, int32_t max = kMoveBarMax);

}  // namespace quorvex
