// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <cstdint>
#include <thread>

#include "core/clock.h"

namespace quorvex {

inline constexpr uint32_t kWaitForever = 0xFFFFFFFFu;

// A value with a busy flag. The flag is taken by an atomic test-and-set polled against the
// millisecond clock; `value` may be touched only while the flag is held.
template <typename T>
struct ThreadSafeVar {
  T value{};
  std::atomic_flag busy;  // clear: free

  // Takes the guard, waiting at most `timeout_ms` (kWaitForever: without limit).
  bool Lock(uint32_t timeout_ms) {
    const uint32_t t0 = TickCount();
    for (;;) {
      if (!busy.test_and_set(std::memory_order_acquire)) return true;
      if (timeout_ms != kWaitForever && TickCount() - t0 >= timeout_ms) return false;
      std::this_thread::yield();
    }
  }
  void Unlock() { busy.clear(std::memory_order_release); }
  bool IsBusy() const { return busy.test(std::memory_order_acquire); }
};

// Holds a guard for a scope, so that no path out of the guarded section leaves it taken.
template <typename T>
class Held {
 public:
  explicit Held(ThreadSafeVar<T>& var, uint32_t timeout_ms = kWaitForever)
      : var_(var), taken_(var.Lock(timeout_ms)) {}
  ~Held() {
    if (taken_) var_.Unlock();
  }
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;
  explicit operator bool() const { return taken_; }

 private:
  ThreadSafeVar<T>& var_;
  bool taken_;
};

}  // namespace quorvex
