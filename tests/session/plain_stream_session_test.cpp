// The wire format as docs/plain_stream.md gives it to device makers, printed by a device of its
// own (tests/support/plain_stream_device.py) and read by the stream reader over a real pty.

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <queue>
#include <string>

#include "serial/my_serial.h"
#include "core/clock.h"
#include "session/stream_reader.h"
#include "support/plain_stream_device.h"
#include "support/recording_tone.h"

using namespace quorvex;

namespace {

class PlainStreamSessionTest : public ::testing::Test {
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
    reader.hooks.stop_script = [this] { unreadable = true; };
  }
  void TearDown() override {
    serial.Close();
    EXPECT_FALSE(unreadable) << "the reader met text it could not skip";
  }

  bool TickUntil(const std::function<bool()>& done) {
    const uint32_t start = TickCount();
    while (TickCount() - start < 5000) {
      const std::vector<uint8_t> bytes = serial.rx.TakeAll();
      reader.Feed(bytes.data(), bytes.size());
      if (done()) return true;
      SleepMs(1);
    }
    return false;
  }
  bool SampleArrives(const XYZ& wanted) {
    return TickUntil([&] {
      Held held(session.acc_queue);
      for (std::queue<XYZ>& q = session.acc_queue.value; !q.empty(); q.pop()) {
        if (q.front().x == wanted.x && q.front().y == wanted.y && q.front().z == wanted.z) {
          return true;
        }
      }
      return false;
    });
  }
  std::optional<int32_t> KeyArrives(ThreadSafeVar<std::queue<int32_t>>& queue) {
    std::optional<int32_t> code;
    TickUntil([&] {
      Held held(session.key_down_queue);
      if (queue.value.empty()) return false;
      code = queue.value.front();
      queue.value.pop();
      return true;
    });
    return code;
  }

  PlainStreamDevice device;
  Session session;
  RecordingTone tone;
  MySerial serial{tone};
  StreamReader reader{session, tone};
  bool unreadable = false;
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
