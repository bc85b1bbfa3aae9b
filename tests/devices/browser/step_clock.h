// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A clock that moves only when the test moves it, starting near the wrap of the 32-bit count so
// that every difference taken across it is tested too.

#include "core/clock.h"

namespace quorvex {

struct StepClock final : Clock {
  int64_t now_us = (int64_t{0xffffffff} - 90'000) * 1000;
  uint32_t Ticks() override { return static_cast<uint32_t>(now_us / 1000); }
  void Sleep(uint32_t ms) override { now_us += int64_t{ms} * 1000; }
  int64_t Micros() override { return now_us; }
  void WaitUntil(Wakeup&, int64_t deadline_us) override {
    if (deadline_us != kNoDeadline && deadline_us > now_us) now_us = deadline_us;
  }
  void Advance(uint32_t ms) { Sleep(ms); }
};

}  // namespace quorvex
