// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Pixel arithmetic of the modes: 32-bit signed, as the pointer placement expects, but without the
// undefined behaviour of an overflowing int or an out-of-range double conversion.

#include <cstdint>

namespace quorvex {

// The value modulo 2^32, as a 32-bit signed integer would hold it after an overflow.
inline int32_t Wrap32(int64_t v) {
  return static_cast<int32_t>(v);
}

// Truncates toward zero, saturating at the ends of the int32 range; NaN gives 0.
int32_t TruncToInt32(double v);

}  // namespace quorvex
