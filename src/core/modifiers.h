// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

namespace quorvex {

// A modifier set, as rules and key names hold it: bit 0 SHIFT, bit 1 ALT, bit 2 CTRL.
inline constexpr uint8_t kModShift = 1;
inline constexpr uint8_t kModAlt = 2;
inline constexpr uint8_t kModCtrl = 4;

}  // namespace quorvex
