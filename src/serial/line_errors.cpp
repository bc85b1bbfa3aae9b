// SPDX-License-Identifier: GPL-3.0-or-later
#include "serial/line_errors.h"

namespace quorvex {

uint32_t LineErrorBits(const LineCounters& before, const LineCounters& after) {
  uint32_t bits = 0;
  if (after.frame != before.frame) bits |= kErrorFrame;
  if (after.overrun != before.overrun) bits |= kErrorOverrun;
  if (after.parity != before.parity) bits |= kErrorRxParity;
  if (after.brk != before.brk) bits |= kErrorBreak;
  if (after.buf_overrun != before.buf_overrun) bits |= kErrorRxOver;
  return bits;
}

}  // namespace quorvex
