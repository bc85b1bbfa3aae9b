// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

namespace quorvex {

// One accelerometer sample, or the difference of two.
struct XYZ {
  int32_t x = 0;
  int32_t y = 0;
  int32_t z = 0;
  bool operator==(const XYZ&) const = default;
};

}  // namespace quorvex
