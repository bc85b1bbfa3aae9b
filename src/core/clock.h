#pragma once

#include <chrono>
#include <cstdint>
#include <thread>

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

// The clock as a service, so that timing logic can run against a controlled clock in tests.
struct Clock {
  virtual ~Clock() = default;
  virtual uint32_t Ticks() = 0;
  virtual void Sleep(uint32_t ms) = 0;
};

struct SteadyClock final : Clock {
  uint32_t Ticks() override { return TickCount(); }
  void Sleep(uint32_t ms) override { SleepMs(ms); }
};

}  // namespace quorvex
