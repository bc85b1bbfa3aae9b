// SPDX-License-Identifier: GPL-3.0-or-later
#include "session/controller_status.h"

namespace quorvex {

bool DiffersInReadoutOnly(const ControllerStatus& a, const ControllerStatus& b) {
  if (a == b || (a.sample_rate > 0) != (b.sample_rate > 0)) return false;
  ControllerStatus but_readout = a;
  but_readout.sample = b.sample;
  but_readout.sample_label = b.sample_label;
  but_readout.sample_rate = b.sample_rate;
  but_readout.latency_ms = b.latency_ms;
  return but_readout == b;
}

}  // namespace quorvex
