// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/input.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>

#include "core/session.h"
#include "core/xyz.h"
#include "platform/uinput/input_backend_uinput.h"
#include "platform/uinput/uinput_fake.h"

namespace quorvex {

// Queues a sample as the stream reader does: the sample and its delta in one pair.
inline void PushSample(Session& s, XYZ sample) {
  s.acc_queue.value.push(sample);
  s.acc_delta_queue.value.push({});
}

inline void PushKeys(Session& s, int32_t down, int32_t up) {
  if (down) s.key_down_queue.value.push(down);
  if (up) s.key_up_queue.value.push(up);
}

// The uinput backend writing into pipes (the devices taken as made), for a backend that cannot
// ask a display for the screen's size. AbsolutePointer() reads back what reached the pointer.
class UinputOnPipes {
 public:
  UinputOnPipes() {
    int keyboard[2], pointer[2];
    if (pipe2(keyboard, O_CLOEXEC | O_NONBLOCK) != 0) std::abort();
    if (pipe2(pointer, O_CLOEXEC | O_NONBLOCK) != 0) std::abort();
    keyboard_read_ = keyboard[0];
    pointer_read_ = pointer[0];
    pointer_write_ = pointer[1];
    backend = MakeUinputBackend(keyboard[1], pointer[1], std::make_unique<FakeUinputSetup>(log_));
    if (!backend) std::abort();
  }
  ~UinputOnPipes() {
    backend.reset();
    close(keyboard_read_);
    close(pointer_read_);
  }
  UinputOnPipes(const UinputOnPipes&) = delete;
  UinputOnPipes& operator=(const UinputOnPipes&) = delete;

  // The (ABS_X, ABS_Y) pairs of the pointer device since the last call.
  std::vector<std::pair<int, int>> AbsolutePointer() const {
    std::vector<std::pair<int, int>> out;
    input_event e;
    int x = -1;
    while (read(pointer_read_, &e, sizeof e) == sizeof e) {
      const std::string wrong = log_->Check(pointer_write_, e.type, e.code, e.value);
      if (!wrong.empty()) ADD_FAILURE() << wrong;
      if (e.type == EV_ABS && e.code == ABS_X) x = e.value;
      if (e.type == EV_ABS && e.code == ABS_Y) out.emplace_back(x, e.value);
    }
    return out;
  }

  std::unique_ptr<InputBackend> backend;

 private:
  std::shared_ptr<FakeUinputLog> log_ = std::make_shared<FakeUinputLog>();
  int keyboard_read_, pointer_read_, pointer_write_;
};

}  // namespace quorvex
