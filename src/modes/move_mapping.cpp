// SPDX-License-Identifier: GPL-3.0-or-later
#include "modes/move_mapping.h"

#include <cmath>
#include <cstdlib>

namespace quorvex {

int32_t MoveStepOfPosition(int32_t position, int32_t max) {
  // Exact in 64 bits for every position of the bar: |p³| <= 10⁹ against M² = 10⁶.
  const int64_t cube = int64_t(position) * position * position;
  const int64_t square = int64_t(max) * max;
  const int64_t magnitude = (std::llabs(cube) + square / 2) / square;
  return int32_t(cube < 0 ? -magnitude : magnitude);
}

int32_t MovePositionOfStep(int32_t step, int32_t max) {
  // std::round rounds half away from zero; std::cbrt keeps the sign.
  return int32_t(std::round(std::cbrt(double(step)) * max / std::cbrt(double(max))));
}

}  // namespace quorvex
