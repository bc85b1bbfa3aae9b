// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The base of the tests that read an emulated device over the real serial link: the session, its
// serial link and the stream reader, fed by TickUntil as the controller feeds it, and the check
// at the end of each test that the reader skipped all it met.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <queue>
#include <vector>

#include "core/clock.h"
#include "devices/stream_reader.h"
#include "serial/my_serial.h"
#include "support/recording_tone.h"

namespace quorvex {

class StreamReadingTest : public ::testing::Test {
 protected:
  StreamReadingTest() {
    reader.hooks.stop_script = [this] { unreadable = true; };
  }

  void TearDown() override {
    serial.Close();
    EXPECT_FALSE(unreadable) << "the reader met text it could not skip";
  }

  // Feeds the reader what arrived until `done` holds or `ms` pass.
  bool TickUntil(const std::function<bool()>& done, int ms = 5000) {
    const uint32_t start = TickCount();
    while (TickCount() - start < static_cast<uint32_t>(ms)) {
      serial.Pull(1);
      std::vector<uint8_t> bytes;
      serial.rx.TakeAll(bytes);
      reader.Feed(bytes.data(), bytes.size());
      if (done()) return true;
    }
    return false;
  }

  // Takes the oldest sample and its delta, under the sample lock.
  std::optional<XYZ> TakeSample() {
    Held held(session.acc_queue);
    std::queue<XYZ>& samples = session.acc_queue.value;
    if (samples.empty()) return std::nullopt;
    const XYZ sample = samples.front();
    samples.pop();
    if (!session.acc_delta_queue.value.empty()) session.acc_delta_queue.value.pop();
    return sample;
  }
  // True once `wanted` was read, the samples before it taken.
  bool SampleArrives(const XYZ& wanted) {
    return TickUntil([&] {
      for (std::optional<XYZ> s; (s = TakeSample());) {
        if (s->x == wanted.x && s->y == wanted.y && s->z == wanted.z) return true;
      }
      return false;
    });
  }

  // Takes the oldest code of one of the key queues, under the key lock.
  std::optional<int32_t> TakeKey(ThreadSafeVar<std::queue<int32_t>>& queue) {
    Held held(session.key_down_queue);
    std::queue<int32_t>& q = queue.value;
    if (q.empty()) return std::nullopt;
    const int32_t code = q.front();
    q.pop();
    return code;
  }

  Session session;
  RecordingTone tone;
  MySerial serial{tone};
  StreamReader reader{session, tone};
  bool unreadable = false;
};

}  // namespace quorvex
