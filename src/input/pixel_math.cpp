// SPDX-License-Identifier: GPL-3.0-or-later
#include "input/pixel_math.h"

#include <cmath>
#include <limits>

namespace quorvex {

int32_t TruncToInt32(double v) {
  if (std::isnan(v)) return 0;
  if (v >= 2147483647.0) return std::numeric_limits<int32_t>::max();
  if (v <= -2147483648.0) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(v);
}

}  // namespace quorvex
