// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

namespace quorvex {

// The driver's running counts of line errors (the TIOCGICOUNT counters).
struct LineCounters {
  int32_t frame = 0;
  int32_t overrun = 0;
  int32_t parity = 0;
  int32_t brk = 0;
  int32_t buf_overrun = 0;
};

// Error bits, numbered as the line-error bits of the original platform.
inline constexpr uint32_t kErrorRxOver = 0x0001;   // the driver's input buffer overflowed
inline constexpr uint32_t kErrorOverrun = 0x0002;  // the UART's receiver overran
inline constexpr uint32_t kErrorRxParity = 0x0004;
inline constexpr uint32_t kErrorFrame = 0x0008;
inline constexpr uint32_t kErrorBreak = 0x0010;
// The errors that count as a line error worth a beep: framing, overrun and parity.
inline constexpr uint32_t kLineErrorMask = kErrorFrame | kErrorOverrun | kErrorRxParity;

// The bits of the errors whose counters moved between two readings.
uint32_t LineErrorBits(const LineCounters& before, const LineCounters& after);

}  // namespace quorvex
