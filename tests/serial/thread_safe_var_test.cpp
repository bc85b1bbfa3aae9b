// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/thread_safe_var.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

namespace quorvex {

namespace {

using Clock = std::chrono::steady_clock;

TEST(ThreadSafeVar, ExactlyOneOfTwoSimultaneousTakersWins) {
  for (int round = 0; round < 200; ++round) {
    ThreadSafeVar<int> var;
    std::atomic<int> ready{0};
    std::atomic<int> winners{0};
    auto taker = [&] {
      ready.fetch_add(1);
      while (ready.load() < 2) {
      }
      if (var.Lock(0)) winners.fetch_add(1);
    };
    std::thread a(taker), b(taker);
    a.join();
    b.join();
    ASSERT_EQ(winners.load(), 1) << "round " << round;
  }
}

TEST(ThreadSafeVar, TimedLockFailsWhileHeldAndUnlimitedLockWaitsForTheRelease) {
  ThreadSafeVar<int> var;
  std::atomic<bool> held{false};
  std::thread holder([&] {
    var.Lock(kWaitForever);
    held = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    var.Unlock();
  });
  while (!held) std::this_thread::yield();

  auto t0 = Clock::now();
  EXPECT_FALSE(var.Lock(50));
  const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0);
  EXPECT_GE(waited.count(), 49);
  EXPECT_LT(waited.count(), 190);
  EXPECT_TRUE(var.IsBusy()) << "a failed take leaves the holder's guard alone";

  EXPECT_TRUE(var.Lock(kWaitForever));
  var.Unlock();
  holder.join();
}

TEST(ThreadSafeVar, AFailureInsideTheGuardedSectionLeavesTheGuardFree) {
  ThreadSafeVar<std::vector<int>> var;
  try {
    Held lock(var);
    var.value.push_back(1);
    throw std::runtime_error("inside");
  } catch (const std::runtime_error&) {
  }
  EXPECT_FALSE(var.IsBusy());
  Held again(var, 0);
  EXPECT_TRUE(static_cast<bool>(again));
}

}  // namespace

}  // namespace quorvex
