// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <poll.h>

#include <chrono>
#include <cstdint>
#include <limits>
#include <thread>

#include "core/wakeup.h"

namespace quorvex {

// Milliseconds of a monotonic clock as a wrapping 32-bit count: every time in the session is
// measured on this scale, and differences are taken in unsigned 32-bit arithmetic.
inline uint32_t TickCount() {
  using namespace std::chrono;
  return static_cast<uint32_t>(
      duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

inline void SleepMs(uint32_t ms) {
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

inline constexpr int64_t kNoDeadline = std::numeric_limits<int64_t>::max();

// The clock as a service, so that timing logic can run against a controlled clock in tests.
struct Clock {
  virtual ~Clock() = default;
  virtual uint32_t Ticks() = 0;
  virtual void Sleep(uint32_t ms) = 0;
  // Microseconds of the same monotonic clock, without wrapping: Ticks() is this / 1000 in 32 bits.
  virtual int64_t Micros() = 0;
  // Sleeps until `wake` is signalled or Micros() reaches `deadline_us` (kNoDeadline: no limit).
  virtual void WaitUntil(Wakeup& wake, int64_t deadline_us) = 0;
  // poll() on the descriptors for at most `timeout_ms` of this clock (-1: no limit). It may
  // return 0 sooner, so a caller takes the time again before it counts the wait as over.
  virtual int Poll(pollfd* fds, nfds_t count, int timeout_ms) {
    return poll(fds, count, timeout_ms);
  }
};

struct SteadyClock final : Clock {
  uint32_t Ticks() override { return TickCount(); }
  void Sleep(uint32_t ms) override { SleepMs(ms); }
  int64_t Micros() override {
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
  }
  void WaitUntil(Wakeup& wake, int64_t deadline_us) override {
    if (deadline_us == kNoDeadline) return wake.Wait();
    wake.WaitUntil(std::chrono::steady_clock::time_point(std::chrono::microseconds(deadline_us)));
  }
};

// The machine's clock, for the parts that are given no other.
inline Clock& RealClock() {
  static SteadyClock clock;
  return clock;
}

}  // namespace quorvex
