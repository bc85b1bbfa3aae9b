// SPDX-License-Identifier: GPL-3.0-or-later
// The micro:bit v1 against the emulated v1 (no touch logo, 10 KB of heap free at its prompt):
// told from the v2 by its chip, given its compact script in pieces, paused and resumed by turning
// it face down in every pause-key setting, read, turned and stopped; and a v1 with less memory
// than the script needs, which is said to be unsupported, not shown a Python error.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/clock.h"
#include "devices/device_profile.h"
#include "devices/microbit/microbit_script.h"
#include "devices/microbit/microbit_v1_script.h"
#include "devices/profile_chooser.h"
#include "support/microbit_reading_test.h"

namespace quorvex {

namespace {

class MicrobitV1Test : public MicrobitReadingTest {
 protected:
  static void SetUpTestSuite() { StartBoard({.model = "v1"}); }

  void SetUp() override {
    MicrobitReadingTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(
        serial.OpenLink(board().Link(), 115200, Parity::None, 8, StopBits::One, FlowControl::None));
    session.connected = 1;
    session.mode = 0;
    session.sound = false;
  }
  void TearDown() override {
    if (session.started) ProfileOf(DeviceKind::kMicrobit).stop(session, console);
    StreamReadingTest::TearDown();
  }

  // Started, paused, then resumed: samples come.
  void StartAndResume() {
    const ScriptStart start = StartDevice(DeviceKind::kMicrobit, session, console);
    ASSERT_TRUE(start.started) << start.answer << "\n" << board().OutputLog();
    ProfileOf(DeviceKind::kMicrobit).toggle_pause(session, console, tone);
    ASSERT_TRUE(SampleArrives({0, 0, -288}));
  }

  // The codes that went down while `buttons` were held, once as many went up.
  std::vector<int32_t> KeysOf(const std::string& buttons, size_t count) {
    EXPECT_TRUE(board().Press(buttons));
    SleepMs(150);  // past the wait for a second button
    EXPECT_TRUE(board().Release(buttons));
    std::vector<int32_t> down;
    size_t up = 0;
    TickUntil([&] {
      while (auto code = TakeKey(session.key_down_queue)) down.push_back(*code);
      while (TakeKey(session.key_up_queue)) ++up;
      return down.size() >= count && up >= count;
    });
    std::sort(down.begin(), down.end());
    return down;
  }

  // Face down until the pause turns to `paused`, then face up again until the board has read
  // its accelerometer twice more, so that it has seen the turn.
  bool TurnOverUntil(bool paused) {
    if (!board().SetTilt(0, 0, kMicrobitV1FaceDownMilliG + 300)) return false;
    const bool reached = TickUntil([&] { return session.paused.load() == paused; }, 10000);
    const int reads = std::stoi(board().Control("reads"));
    if (!board().SetTilt(0, 0, -1000)) return false;
    return TickUntil([&] { return std::stoi(board().Control("reads")) >= reads + 2; }) && reached;
  }

  Console console{session, serial};
};

TEST_F(MicrobitV1Test, ToldByItsChipItRunsItsCompactScriptAsTheV2sRuns) {
  const size_t typed_mark = board().InputLog().size();
  const size_t printed_mark = board().OutputLog().size();
  const ScriptStart start = StartDevice(DeviceKind::kMicrobit, session, console);
  ASSERT_TRUE(start.started) << start.answer << "\n" << board().OutputLog().substr(printed_mark);
  EXPECT_TRUE(session.paused);
  EXPECT_EQ(board().Display(), kPausedImage);
  const std::string typed = board().InputLog().substr(typed_mark);
  EXPECT_NE(typed.find(kMicrobitMachineQuery), std::string::npos) << typed;
  EXPECT_NE(typed.find("def btn(now):"), std::string::npos) << "the v1's own script";
  EXPECT_EQ(typed.find("pin_logo"), std::string::npos) << "nothing of the v2's script";
  const std::string printed = board().OutputLog().substr(printed_mark);
  EXPECT_EQ(printed.find("Error"), std::string::npos) << printed;

  ProfileOf(DeviceKind::kMicrobit).toggle_pause(session, console, tone);
  EXPECT_FALSE(session.paused);
  EXPECT_EQ(board().Display(), kRunningImage);
  const struct {
    int rotation;
    int x, y, z;  // milli-g
    XYZ sample;
  } tilts[] = {
      {90, 100, -200, -1000, {57, -28, -288}},
      {0, 100, -200, -1000, {28, 57, -288}},
      {270, 100, -200, -1000, {-57, 28, -288}},
      {90, -44, 44, 1, {-12, 12, 0}},
  };
  for (const auto& t : tilts) {
    ProfileOf(DeviceKind::kMicrobit).set_rotation(session, console, t.rotation);
    ASSERT_TRUE(board().SetTilt(t.x, t.y, t.z));
    EXPECT_TRUE(SampleArrives(t.sample)) << t.rotation << ": " << t.x << " " << t.y << " " << t.z;
  }
  ASSERT_TRUE(board().SetTilt(0, 0, -1000));

  EXPECT_EQ(KeysOf("a", 1), (std::vector<int32_t>{kMicrobitButtonAKey})) << "Mouse mode";
  EXPECT_EQ(KeysOf("b", 1), (std::vector<int32_t>{kMicrobitButtonBKey})) << "Mouse mode";
  EXPECT_EQ(KeysOf("a b", 1), (std::vector<int32_t>{kMicrobitButtonsABKey})) << "Mouse mode";
  session.mode = 1;
  ProfileOf(DeviceKind::kMicrobit).mode_changed(session, console, ModeKind::kLfsMouse);
  EXPECT_EQ(KeysOf("a b", 2), (std::vector<int32_t>{49, 52})) << "LFS mouse: throttle and brake";
  EXPECT_EQ(board().Control("press logo").rfind("error", 0), 0u) << "a v1 has no logo";

  ProfileOf(DeviceKind::kMicrobit).stop(session, console);
  EXPECT_FALSE(session.started);
  EXPECT_EQ(board().Control("running"), "no");
  EXPECT_EQ(board().Display(), kClearImage);
}

TEST_F(MicrobitV1Test, TurningItFaceDownPausesAndResumesInEveryPauseKeySetting) {
  StartAndResume();
  // "Keyboard", '1' (A+B's key), SELECT (A's) and Backspace.
  for (const int item : {0, 1, 17, 23}) {
    SCOPED_TRACE(item);
    ProfileOf(DeviceKind::kMicrobit).send_pause_key_choice(session, console, item);
    ASSERT_FALSE(session.paused);
    EXPECT_TRUE(TurnOverUntil(true)) << "the '?' notice";
    EXPECT_EQ(board().Display(), kPausedImage);
    EXPECT_TRUE(TurnOverUntil(false)) << "samples again";
    EXPECT_EQ(board().Display(), kRunningImage);
    EXPECT_FALSE(TakeKey(session.key_down_queue)) << "a pause is no key event";
  }
}

class MicrobitV1SmallHeapTest : public MicrobitV1Test {
 protected:
  // More than a statement at the prompt takes, less than the script keeps.
  static void SetUpTestSuite() { StartBoard({.model = "v1", .heap = 2500}); }
};

TEST_F(MicrobitV1SmallHeapTest, AV1ThatTheScriptDoesNotFitIsSaidToBeUnsupported) {
  const ScriptStart start = StartDevice(DeviceKind::kMicrobit, session, console);
  EXPECT_FALSE(start.started);
  EXPECT_EQ(start.answer, kMicrobitV1Unsupported);
  EXPECT_NE(board().OutputLog().find("MemoryError"), std::string::npos) << board().OutputLog();
  const DeviceDecision next =
      ChooseAfterFailure(DeviceKind::kMicrobit, start.answer, std::nullopt, board().Link());
  EXPECT_FALSE(next.kind);
  EXPECT_EQ(next.status, kMicrobitV1Unsupported) << "said as it is";
  EXPECT_EQ(board().Control("running"), "no");
  console.SendCommand("1 + 1");
  EXPECT_TRUE(console.WaitForReply("2\r\n>>> ")) << "the prompt is back";
}

}  // namespace

}  // namespace quorvex
