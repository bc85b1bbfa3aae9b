// SPDX-License-Identifier: GPL-3.0-or-later
// The micro:bit profile against the emulated board: found by its USB id through a fake sysfs
// tree beside its pty, started paused, paused and resumed, turned, given each mode's keys and
// stopped; and found on a bare pty, where the phone's script fails first and the micro:bit
// profile follows.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <queue>
#include <string>
#include <vector>

#include "core/clock.h"
#include "devices/device_profile.h"
#include "devices/microbit/microbit_script.h"
#include "support/fake_sysfs.h"
#include "support/microbit_reading_test.h"
#include "support/recording_tone.h"

namespace quorvex {

namespace {

using Tones = std::vector<RecordingTone::Tone>;

class MicrobitProfileTest : public MicrobitReadingTest {
 protected:
  void SetUp() override {
    MicrobitReadingTest::SetUp();
    if (HasFatalFailure()) return;
    session.mode = 0;
    session.sound = true;
  }
  void TearDown() override {
    if (session.started) ProfileOf(DeviceKind::kMicrobit).stop(session, console);
    StreamReadingTest::TearDown();
  }

  // The codes that went down while `buttons` were held.
  std::vector<int32_t> KeysOf(const std::string& buttons, size_t count) {
    EXPECT_TRUE(board().Press(buttons));
    SleepMs(150);  // past the wait for a second button
    EXPECT_TRUE(board().Release(buttons));
    std::vector<int32_t> down;
    TickUntil([&] {
      Held held(session.key_down_queue);
      for (auto& q = session.key_down_queue.value; !q.empty(); q.pop()) down.push_back(q.front());
      session.key_up_queue.value = {};
      return down.size() >= count;
    });
    std::sort(down.begin(), down.end());
    return down;
  }

  Console console{session, serial};
  ConnectionManager connection{session, serial, console, tone};
};

TEST_F(MicrobitProfileTest, FoundByItsUsbIdStartedPausedAndControlledByItsCommands) {
  FakeSysfs sys;
  sys.AddUsbTty("ttyACM0", "1-1", "0d28", "0204");
  const std::string link = sys.dir.File("ttyACM0");
  std::filesystem::create_symlink(board().Link(), link);

  const size_t typed_mark = board().InputLog().size();
  const DeviceConnect connect = ConnectDevice(
      connection, link, ConnectionManager::kSearchProbeTimeout, std::nullopt, sys.root);
  ASSERT_TRUE(connect.connected) << connect.status;
  EXPECT_EQ(connect.kind, DeviceKind::kMicrobit);
  EXPECT_EQ(tone.Take(), (Tones{{1000, 50}, {1500, 50}, {2000, 50}}));
  SleepMs(100);
  EXPECT_EQ(board().InputLog().substr(typed_mark), "\\r\n") << "one carriage return";

  const ScriptStart start = StartDevice(DeviceKind::kMicrobit, session, console);
  ASSERT_TRUE(start.started) << start.answer;
  EXPECT_TRUE(session.started);
  EXPECT_TRUE(session.paused);
  EXPECT_FALSE(session.pause_on_pc);
  EXPECT_FALSE(session.console_passthrough);
  EXPECT_EQ(board().Display(), kPausedImage);
  ProfileOf(DeviceKind::kMicrobit)
      .send_pause_key_choice(session, console, 0);  // "Keyboard": no button pauses
  // Paused, the board says nothing: the silence probe asks the barrier, as a CR goes unanswered.
  EXPECT_TRUE(ProfileOf(DeviceKind::kMicrobit).probe(connection, 700));
  EXPECT_FALSE(connection.ProbeConsole(300));

  ProfileOf(DeviceKind::kMicrobit).toggle_pause(session, console, tone);
  EXPECT_FALSE(session.paused);
  EXPECT_EQ(tone.Take(), (Tones{{1000, 30}}));
  EXPECT_EQ(board().Display(), kRunningImage);
  EXPECT_TRUE(SampleArrives({0, 0, -288}));

  ASSERT_TRUE(board().SetTilt(100, -200, -1000));
  EXPECT_TRUE(SampleArrives({57, -28, -288})) << "at the rotation 90";
  ProfileOf(DeviceKind::kMicrobit).set_rotation(session, console, 180);
  EXPECT_EQ(session.rotation, 180);
  EXPECT_TRUE(SampleArrives({-28, -57, -288})) << "at the rotation 180";
  ProfileOf(DeviceKind::kMicrobit).set_lock_rotation(session, console, false);
  EXPECT_FALSE(session.lock_rotation);

  EXPECT_EQ(KeysOf("a b", 1), (std::vector<int32_t>{kMicrobitButtonsABKey})) << "Mouse mode";
  session.mode = 1;
  ProfileOf(DeviceKind::kMicrobit).mode_changed(session, console, ModeKind::kLfsMouse);
  EXPECT_EQ(KeysOf("a b", 2), (std::vector<int32_t>{49, 52})) << "LFS mouse: throttle and brake";
  session.mode = 2;
  ProfileOf(DeviceKind::kMicrobit).mode_changed(session, console, ModeKind::kUser);
  EXPECT_EQ(KeysOf("b", 1), (std::vector<int32_t>{kMicrobitButtonBKey})) << "a user mode";

  ProfileOf(DeviceKind::kMicrobit).toggle_pause(session, console, tone);
  EXPECT_TRUE(session.paused);
  EXPECT_EQ(tone.Take(), (Tones{{300, 30}}));
  EXPECT_EQ(board().Display(), kPausedImage);

  ProfileOf(DeviceKind::kMicrobit).stop(session, console);
  EXPECT_FALSE(session.started);
  EXPECT_EQ(board().Control("running"), "no");
  const std::string typed = board().InputLog().substr(typed_mark);
  EXPECT_EQ(typed.find("stop()"), std::string::npos) << "no phone command reached it";
  EXPECT_EQ(typed.find("lock_rot"), std::string::npos) << "nor the lock it lacks";
}

TEST_F(MicrobitProfileTest, OnABarePtyThePhonesScriptFailsAndTheMicrobitProfileFollows) {
  const DeviceConnect connect = ConnectDevice(connection, board().Link(),
                                              ConnectionManager::kSearchProbeTimeout, std::nullopt);
  ASSERT_TRUE(connect.connected) << connect.status;
  ASSERT_EQ(connect.kind, DeviceKind::kPhone) << "a Python console with no id to tell it apart";

  const ScriptStart phone = StartDevice(connect.kind, session, console);
  EXPECT_FALSE(phone.started);
  // A SyntaxError, or the NameError of "stop()" in MicroPython's wording when the board has not
  // read the script yet as the phone's wait for the barrier ends.
  EXPECT_NE(phone.answer.find("Error"), std::string::npos) << phone.answer;
  const DeviceDecision next =
      ChooseAfterFailure(connect.kind, phone.answer, std::nullopt, board().Link());
  ASSERT_EQ(next.kind, DeviceKind::kMicrobit);

  const ScriptStart microbit = StartDevice(*next.kind, session, console);
  ASSERT_TRUE(microbit.started) << microbit.answer;
  EXPECT_TRUE(session.paused);
  EXPECT_EQ(board().Display(), kPausedImage);
  ProfileOf(*next.kind).toggle_pause(session, console, tone);
  EXPECT_TRUE(SampleArrives({0, 0, -288})) << "ready: samples once resumed";
}

}  // namespace

}  // namespace quorvex
