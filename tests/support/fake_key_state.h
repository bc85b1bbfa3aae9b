// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A key state that the test drives: a key pressed with Press is reported once, by the next poll
// of that key; the right button and the pointer are what the test sets.

#include <cstdint>
#include <mutex>
#include <set>

#include "core/key_state.h"

namespace quorvex {

class FakeKeyState final : public KeyState {
 public:
  // Presses come from the test's thread, polls from the controller's.
  void Press(uint32_t vk) {
    std::lock_guard lock(mutex_);
    pressed_.insert(vk);
  }
  bool right_button = false;
  int x = 0, y = 0;

  bool PressedSincePreviousPoll(uint32_t vk) override {
    std::lock_guard lock(mutex_);
    return pressed_.erase(vk) > 0;
  }
  bool RightButtonDown() override { return right_button; }
  bool PointerPos(int* px, int* py) override {
    *px = x;
    *py = y;
    return true;
  }

 private:
  std::mutex mutex_;  // guards pressed_
  std::set<uint32_t> pressed_;
};

}  // namespace quorvex
