// SPDX-License-Identifier: GPL-3.0-or-later
#include "session/controller_status.h"

namespace quorvex {

bool DiffersInReadoutOnly(const ControllerStatus& a, const ControllerStatus& b) {
  return static_cast<const StatusReadout&>(a) != static_cast<const StatusReadout&>(b) &&
         (a.sample_rate > 0) == (b.sample_rate > 0) &&
         static_cast<const StatusWithoutReadout&>(a) == static_cast<const StatusWithoutReadout&>(b);
}

}  // namespace quorvex
