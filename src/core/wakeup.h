// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <utility>

namespace quorvex {

// A wake-up call from other threads to one waiting thread. A signal given while nobody waits is
// kept for the next wait, so a producer never has to know whether the waiter sleeps yet.
class Wakeup {
 public:
  void Signal() {
    {
      std::lock_guard lock(mutex_);
      signalled_ = true;
    }
    wake_.notify_one();
  }
  // Sleeps until a signal, taking it.
  void Wait() {
    std::unique_lock lock(mutex_);
    wake_.wait(lock, [this] { return signalled_; });
    signalled_ = false;
  }
  // Sleeps until a signal or `deadline`; true when signalled, and the signal is taken.
  bool WaitUntil(std::chrono::steady_clock::time_point deadline) {
    std::unique_lock lock(mutex_);
    wake_.wait_until(lock, deadline, [this] { return signalled_; });
    return std::exchange(signalled_, false);
  }
  // Takes a pending signal without waiting; true when there was one.
  bool Take() {
    std::lock_guard lock(mutex_);
    return std::exchange(signalled_, false);
  }

 private:
  std::mutex mutex_;
  std::condition_variable wake_;
  bool signalled_ = false;
};

}  // namespace quorvex
