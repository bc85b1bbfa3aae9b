// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The controller's arithmetic on the wrapping millisecond tick scale of Clock::Ticks: a
// difference taken as signed stays right across the wrap, where a plain comparison does not.

#include <algorithm>
#include <cstdint>

namespace quorvex {

// Milliseconds from `now` until `deadline`; 0 when it has passed.
inline int64_t Until(uint32_t deadline, uint32_t now) {
  return std::max<int64_t>(0, static_cast<int32_t>(deadline - now));
}

inline bool Reached(uint32_t deadline, uint32_t now) {
  return static_cast<int32_t>(now - deadline) >= 0;
}

// The later of two ticks; std::max would take a tick from before the wrap for the later one.
inline uint32_t Later(uint32_t a, uint32_t b) {
  return Reached(a, b) ? b : a;
}

}  // namespace quorvex
