// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <mutex>
#include <vector>

#include "serial/receive_buffer.h"

namespace quorvex {

// The port side of the receive buffer, answered by a test: open or closed, and the profiles
// that the reads applied.
class FakePort final : public PortSide {
 public:
  std::atomic<bool> open{true};
  bool IsOpen() const override { return open.load(); }
  void ApplyTimeouts(const Timeouts& profile) override {
    std::lock_guard lock(mutex_);
    applied_.push_back(profile);
  }
  std::vector<Timeouts> Applied() {
    std::lock_guard lock(mutex_);
    return applied_;
  }

 private:
  std::mutex mutex_;  // guards applied_
  std::vector<Timeouts> applied_;
};

}  // namespace quorvex
