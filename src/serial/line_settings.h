// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

namespace quorvex {

// The values a port is opened with. Each enum keeps the number the window's settings and the
// connection manager pass.
enum class Parity : uint8_t { Even = 0, Mark = 1, None = 2, Odd = 3, Space = 4 };
enum class StopBits : uint8_t { One = 0, OnePointFive = 1, Two = 2 };
enum class FlowControl : uint8_t {
  None = 0,
  CtsRts = 1,
  CtsDtr = 2,
  DsrRts = 3,
  DsrDtr = 4,
  XonXoff = 5
};

struct LineSettings {
  uint32_t baud = 9600;
  Parity parity = Parity::None;
  uint8_t data_bits = 8;
  StopBits stop_bits = StopBits::One;
  FlowControl flow = FlowControl::None;
};

}  // namespace quorvex
