// SPDX-License-Identifier: GPL-3.0-or-later
// The wire format as docs/plain_stream.md gives it to device makers, printed by a device of its
// own (emulators/stream/run_stream.py) and read by the stream reader over a real pty.

#include <gtest/gtest.h>

#include <optional>
#include <queue>
#include <string>

#include "support/plain_stream_device.h"
#include "support/stream_reading_test.h"

using namespace quorvex;

namespace {

class PlainStreamSessionTest : public StreamReadingTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(device.Start()) << "the plain-stream device did not start";
    ASSERT_TRUE(
        serial.OpenLink(device.Link(), 115200, Parity::None, 8, StopBits::One, FlowControl::None));
    session.connected = 1;
    session.started = true;
    session.paused = true;
    session.mode = 1;  // no sign changes
    session.sound = false;
  }

  std::optional<int32_t> KeyArrives(ThreadSafeVar<std::queue<int32_t>>& queue) {
    std::optional<int32_t> code;
    TickUntil([&] { return (code = TakeKey(queue)).has_value(); });
    return code;
  }

  PlainStreamDevice device;
};

TEST_F(PlainStreamSessionTest, SamplesKeysAndThePauseNoticeAreReadAsTheDeviceSendsThem) {
  const XYZ tilts[] = {{0, 0, 0}, {-70, 35, 288}, {577, -577, -288}, {-1, -2, -3}};
  for (const XYZ& tilt : tilts) {
    ASSERT_TRUE(device.SetTilt(tilt.x, tilt.y, tilt.z));
    EXPECT_TRUE(SampleArrives(tilt)) << tilt.x << " " << tilt.y << " " << tilt.z;
  }
  EXPECT_FALSE(session.paused) << "the first sample resumes";

  // Any byte is a code: those of the line end and the top of the range too.
  for (const int code : {167, 51, 1, 10, 13, 255}) {
    ASSERT_TRUE(device.Press(code));
    EXPECT_EQ(KeyArrives(session.key_down_queue), code);
    ASSERT_TRUE(device.Release(code));
    EXPECT_EQ(KeyArrives(session.key_up_queue), code);
  }

  ASSERT_EQ(device.Control("stream off"), "ok");
  ASSERT_TRUE(device.Send("?\\r\\n"));
  EXPECT_TRUE(TickUntil([&] { return session.paused.load(); }));
  ASSERT_EQ(device.Control("stream on"), "ok");
  EXPECT_TRUE(TickUntil([&] { return !session.paused.load(); }));
  EXPECT_EQ(device.InputLog(), "") << "nothing is typed into a plain stream";
}

}  // namespace
