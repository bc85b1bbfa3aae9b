// SPDX-License-Identifier: GPL-3.0-or-later
// The plain-stream profile against a device that prints the stream by itself: recognised after
// the one carriage return of the search, never typed to again, and paused on the PC alone.

#include <gtest/gtest.h>

#include <queue>
#include <string>
#include <utility>
#include <vector>

#include "core/clock.h"
#include "devices/device_profile.h"
#include "support/plain_stream_device.h"
#include "support/recording_tone.h"
#include "support/stream_reading_test.h"

namespace quorvex {

namespace {

using Tones = std::vector<RecordingTone::Tone>;

class StreamProfileTest : public StreamReadingTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(device.Start()) << "the plain-stream device did not start";
    ASSERT_TRUE(device.SetTilt(5, -6, 7));
    session.mode = 1;  // no sign changes
  }

  // Feeds the reader for `ms`; returns the samples and key presses that were queued meanwhile.
  std::pair<size_t, size_t> FeedFor(int ms) {
    size_t samples = 0, keys = 0;
    const uint32_t start = TickCount();
    while (TickCount() - start < static_cast<uint32_t>(ms)) {
      serial.Pull(5);
      std::vector<uint8_t> bytes;
      serial.rx.TakeAll(bytes);
      reader.Feed(bytes.data(), bytes.size());
      Held held(session.acc_queue);
      for (; !session.acc_queue.value.empty(); session.acc_queue.value.pop()) ++samples;
      session.acc_delta_queue.value = {};
      {
        Held keys_held(session.key_down_queue);
        for (; !session.key_down_queue.value.empty(); session.key_down_queue.value.pop()) ++keys;
      }
    }
    return {samples, keys};
  }

  PlainStreamDevice device;
  Console console{session, serial};
  ConnectionManager connection{session, serial, console, tone};
};

TEST_F(StreamProfileTest, RecognisedByItsSamplesAndPausedOnThePcAlone) {
  const DeviceConnect connect = ConnectDevice(connection, device.Link(),
                                              ConnectionManager::kSearchProbeTimeout, std::nullopt);
  ASSERT_TRUE(connect.connected) << connect.status;
  EXPECT_EQ(connect.kind, DeviceKind::kStream);
  EXPECT_EQ(tone.Take(), (Tones{{1000, 50}, {1500, 50}, {2000, 50}}));

  const ScriptStart start = StartDevice(DeviceKind::kStream, session, console);
  EXPECT_TRUE(start.started);
  EXPECT_TRUE(session.started);
  EXPECT_TRUE(session.paused);
  EXPECT_TRUE(session.pause_on_pc);
  EXPECT_FALSE(session.console_passthrough) << "nothing to type to";

  // Paused: the device goes on sending, and nothing reaches the modes.
  ASSERT_TRUE(device.Press(50));
  const uint64_t read_before = reader.samples;
  EXPECT_EQ(FeedFor(300), (std::pair<size_t, size_t>{0, 0}));
  EXPECT_GT(reader.samples, read_before) << "read, and not acted on";
  EXPECT_TRUE(session.paused);
  ASSERT_TRUE(device.Release(50));

  // Every control that types to the other devices has nothing to do.
  ProfileOf(DeviceKind::kStream).send_pause_key_choice(session, console, 2);
  ProfileOf(DeviceKind::kStream).set_rotation(session, console, 270);
  ProfileOf(DeviceKind::kStream).set_lock_rotation(session, console, false);
  ProfileOf(DeviceKind::kStream).mode_changed(session, console, ModeKind::kLfsMouse);
  EXPECT_EQ(session.rotation, 270);
  EXPECT_FALSE(session.lock_rotation);

  ProfileOf(DeviceKind::kStream).toggle_pause(session, console, tone);
  EXPECT_FALSE(session.paused);
  EXPECT_EQ(tone.Take(), (Tones{{1000, 30}}));
  ASSERT_TRUE(device.Press(50));
  const auto [samples, keys] = FeedFor(300);
  EXPECT_GT(samples, 0u);
  EXPECT_EQ(keys, 1u);
  EXPECT_EQ(session.acc.x, 5);
  EXPECT_EQ(session.acc.y, -6);
  EXPECT_FALSE(session.paused) << "samples keep it running";

  ProfileOf(DeviceKind::kStream).toggle_pause(session, console, tone);
  EXPECT_TRUE(session.paused);
  EXPECT_EQ(tone.Take(), (Tones{{300, 30}}));
  EXPECT_EQ(FeedFor(200).first, 0u);

  EXPECT_TRUE(ProfileOf(DeviceKind::kStream).probe(connection, 300)) << "its own bytes, untyped";
  ProfileOf(DeviceKind::kStream).stop(session, console);
  EXPECT_FALSE(session.started);
  SleepMs(50);
  EXPECT_EQ(device.InputLog(), "\r") << "the search's carriage return, and nothing since";
}

}  // namespace

}  // namespace quorvex
