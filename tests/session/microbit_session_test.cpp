// SPDX-License-Identifier: GPL-3.0-or-later
// The micro:bit's script against the emulated board: a real MicroPython REPL behind a pty, the
// real serial link, the upload through the raw REPL, and the stream reader reading what the
// script prints.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <queue>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/clock.h"
#include "devices/console.h"
#include "devices/microbit/microbit_script.h"
#include "support/microbit_reading_test.h"

namespace {

using namespace quorvex;

class MicrobitSessionTest : public MicrobitReadingTest {
 protected:
  void SetUp() override {
    MicrobitReadingTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(
        serial.OpenLink(board().Link(), 115200, Parity::None, 8, StopBits::One, FlowControl::None));
    session.connected = 1;
    session.mode = 1;  // no sign changes
    session.sound = false;
  }
  void TearDown() override {
    Send(kMicrobitStop);
    ReadUntil(kMicrobitStopReply);
    StreamReadingTest::TearDown();
  }

  void Send(std::string_view bytes) { serial.WriteBytes(bytes.data(), int(bytes.size())); }

  // What arrives until it ends with `marker`, or until 700 ms pass without a byte.
  std::string ReadUntil(std::string_view marker) {
    std::string got;
    while (!got.ends_with(marker)) {
      const int byte = serial.rx.ReadChar(Console::kReplyByteTimeout);
      if (byte < 0) break;
      got.push_back(static_cast<char>(byte));
    }
    return got;
  }

  // The whole upload; returns the board's answer to the script.
  std::string Upload() {
    Send(kMicrobitInterrupt);
    Send(kMicrobitEnterRawRepl);
    if (!ReadUntil(kMicrobitRawReplReady).ends_with(kMicrobitRawReplReady)) return "no raw REPL";
    const std::string_view script = MicrobitScript();
    for (size_t at = 0; at < script.size(); at += kMicrobitUploadPiece) {
      Send(script.substr(at, kMicrobitUploadPiece));
      SleepMs(kMicrobitUploadPauseMs);
    }
    Send(kMicrobitRawExecute);
    const std::string answer = ReadUntil(kMicrobitRawDone);
    Send(kMicrobitLeaveRawRepl);
    ReadUntil(kMicrobitPrompt);
    return answer;
  }

  // Uploads and starts the script; true once it reported itself paused.
  bool UploadAndStart() {
    if (!Upload().ends_with(kMicrobitRawDone)) return false;
    console.SendCommand(kMicrobitStart);
    const bool started = ReadUntil(kMicrobitStartReply).ends_with(kMicrobitStartReply);
    session.started = started;
    session.paused = true;
    return started;
  }

  // A command to the running script and the barrier after it; returns what came meanwhile.
  std::string Command(std::string_view text) {
    console.SendCommand(text);
    console.SendCommand(kMicrobitSync);
    return ReadUntil(kMicrobitSyncReply);
  }

  // The codes that went down and up while `act` ran and until `count` of each had come.
  std::pair<std::vector<int32_t>, std::vector<int32_t>> KeysAfter(const std::function<void()>& act,
                                                                  size_t count) {
    std::vector<int32_t> down, up;
    act();
    TickUntil([&] {
      while (auto code = TakeKey(session.key_down_queue)) down.push_back(*code);
      while (auto code = TakeKey(session.key_up_queue)) up.push_back(*code);
      return down.size() >= count && up.size() >= count;
    });
    return {down, up};
  }

  Console console{session, serial};
};

TEST_F(MicrobitSessionTest, AnswersAsAMicroPythonBoardInEveryReplMode) {
  Send("\x02");  // Ctrl-B: the friendly REPL, with its banner
  const std::string banner = ReadUntil(kMicrobitPrompt);
  EXPECT_NE(banner.find("MicroPython v1.27.0 on "), std::string::npos) << banner;
  EXPECT_TRUE(banner.ends_with(
      "; micro:bit v2 with nRF52833\r\nType \"help()\" for more information.\r\n>>> "))
      << banner;

  console.SendCommand(kMicrobitPlatformQuery);
  EXPECT_TRUE(ReadUntil(kMicrobitPlatformReply).ends_with(kMicrobitPlatformReply));

  Send("\x05");  // paste mode: every line echoed after a "=== " prompt, run at Ctrl-D
  EXPECT_TRUE(ReadUntil("Ctrl-D to finish\r\n=== ").ends_with("=== "));
  Send("from microbit import sleep\rwhile True:\r    sleep(5)\r\x04");
  EXPECT_EQ(ReadUntil("    sleep(5)\r\n=== \r\n"),
            "from microbit import sleep\r\n=== while True:\r\n"
            "===     sleep(5)\r\n=== \r\n");
  EXPECT_EQ(board().Control("running"), "yes");
  Send("\x03");  // Ctrl-C reaches the loop inside sleep()
  EXPECT_TRUE(ReadUntil("KeyboardInterrupt: \r\n>>> ").ends_with("KeyboardInterrupt: \r\n>>> "));
  EXPECT_EQ(board().Control("running"), "no");

  Send(kMicrobitEnterRawRepl);  // raw REPL: no echo, "OK", output, "\x04", errors, "\x04>"
  EXPECT_TRUE(ReadUntil(kMicrobitRawReplReady).ends_with(kMicrobitRawReplReady));
  Send("print(6 * 7)\x04");
  EXPECT_EQ(ReadUntil("\x04>"), "OK42\r\n\x04\x04>");
  Send("1 / 0\x04");
  const std::string error = ReadUntil("\x04>");
  EXPECT_TRUE(error.starts_with("OK\x04Traceback")) << error;
  EXPECT_NE(error.find("ZeroDivisionError"), std::string::npos) << error;
  Send(kMicrobitLeaveRawRepl);
  EXPECT_TRUE(ReadUntil(kMicrobitPrompt).ends_with(kMicrobitPrompt));

  console.SendCommand("forgotten = 1");
  ReadUntil(kMicrobitPrompt);
  Send("\x04");  // Ctrl-D at an empty prompt: a soft reset, a fresh interpreter
  EXPECT_NE(ReadUntil(kMicrobitPrompt).find("MPY: soft reboot\r\n"), std::string::npos);
  console.SendCommand("forgotten");
  EXPECT_NE(ReadUntil(kMicrobitPrompt).find("NameError"), std::string::npos);
}

TEST_F(MicrobitSessionTest, TheScriptUploadsThroughTheRawReplAndStartsPausedShowingThePause) {
  const size_t mark = board().OutputLog().size();
  EXPECT_EQ(Upload(), kMicrobitRawDone) << "defined without output or error";
  console.SendCommand(kMicrobitStart);
  EXPECT_TRUE(ReadUntil(kMicrobitStartReply).ends_with(kMicrobitStartReply));
  EXPECT_EQ(board().Display(), kPausedImage);
  EXPECT_TRUE(board().DisplayLog().ends_with(std::string(kPausedImage) + "\n"));
  // Paused, the loop takes commands but prints no sample before the barrier's reply.
  EXPECT_EQ(Command("rot=90"), kMicrobitSyncReply);
  const std::string output = board().OutputLog().substr(mark);
  EXPECT_EQ(output.find("Traceback"), std::string::npos) << output;
  EXPECT_EQ(output.find("Error"), std::string::npos) << output;
}

TEST_F(MicrobitSessionTest, SamplesFollowTheTiltInThePhonesUnitsForEachRotation) {
  ASSERT_TRUE(UploadAndStart());
  Command(kMicrobitResume);
  EXPECT_EQ(board().Display(), kRunningImage);
  // Milli-g times 13/45, truncated toward zero; the logo end is the phone's top.
  const struct {
    int rotation;
    int x, y, z;  // milli-g
    XYZ sample;
  } cases[] = {
      {90, 0, 0, -1000, {0, 0, -288}},          {90, 100, -200, -1000, {57, -28, -288}},
      {0, 100, -200, -1000, {28, 57, -288}},    {180, 100, -200, -1000, {-28, -57, -288}},
      {270, 100, -200, -1000, {-57, 28, -288}}, {90, -44, 44, 1, {-12, 12, 0}},
      {90, 2000, -2000, 0, {577, -577, 0}},     {90, 2500, 0, 0, {0, -577, 0}},
  };
  for (const auto& c : cases) {
    Command(std::string(kMicrobitRotation) + std::to_string(c.rotation));
    ASSERT_TRUE(board().SetTilt(c.x, c.y, c.z));
    EXPECT_TRUE(SampleArrives(c.sample)) << c.rotation << ": " << c.x << " " << c.y << " " << c.z;
  }
  EXPECT_FALSE(session.paused);
}

TEST_F(MicrobitSessionTest, ButtonsGoDownAndUpAsThePhoneKeysOfTheirMapping) {
  ASSERT_TRUE(UploadAndStart());
  Command(std::string(kMicrobitPauseKey) + "302");  // "Keyboard": no button pauses
  Command(kMicrobitResume);
  ASSERT_TRUE(SampleArrives({0, 0, -288}));
  const struct {
    std::string_view keys;
    std::string buttons;
    std::vector<int32_t> codes;
  } cases[] = {
      {kMicrobitMouseKeys, "a", {kMicrobitButtonAKey}},
      {kMicrobitMouseKeys, "b", {kMicrobitButtonBKey}},
      {kMicrobitMouseKeys, "a b", {kMicrobitButtonsABKey}},
      {kMicrobitLfsKeys, "a", {49}},
      {kMicrobitLfsKeys, "a b", {49, 52}},  // throttle and brake held together
  };
  for (const auto& c : cases) {
    Command(c.keys);
    const auto [down, up] = KeysAfter(
        [&] {
          ASSERT_TRUE(board().Press(c.buttons));
          SleepMs(150);  // held past the wait for a second button
          ASSERT_TRUE(board().Release(c.buttons));
        },
        c.codes.size());
    std::vector<int32_t> sorted_down = down, sorted_up = up;
    std::sort(sorted_down.begin(), sorted_down.end());
    std::sort(sorted_up.begin(), sorted_up.end());
    EXPECT_EQ(sorted_down, c.codes) << c.keys << " " << c.buttons;
    EXPECT_EQ(sorted_up, c.codes) << c.keys << " " << c.buttons;
  }
}

TEST_F(MicrobitSessionTest, TheLogoPausesAndResumesInEveryPauseKeySetting) {
  ASSERT_TRUE(UploadAndStart());
  const struct {
    int pause_key;                  // the scan code of the window's pause-key choice
    std::string button_pauses_too;  // the button whose phone key it is, if any
  } cases[] = {
      {302, ""},   // "Keyboard": the PC's key, and no button
      {1, ""},     // Backspace
      {167, "a"},  // SELECT, button A's key in the Mouse mode
      {51, "b"},   // '3', button B's key
      {50, ""},    // '2', a key no button gives
  };
  const auto touch = [&](const std::string& button) {
    ASSERT_TRUE(board().Press(button));
    ASSERT_TRUE(board().Release(button));
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pause_key);
    Command(std::string(kMicrobitPauseKey) + std::to_string(c.pause_key));
    Command(kMicrobitResume);
    ASSERT_TRUE(SampleArrives({0, 0, -288}));
    EXPECT_FALSE(session.paused);

    touch("logo");
    EXPECT_TRUE(TickUntil([&] { return session.paused.load(); })) << "the '?' notice";
    EXPECT_EQ(board().Display(), kPausedImage);
    touch("logo");
    EXPECT_TRUE(TickUntil([&] { return !session.paused.load(); })) << "samples again";
    EXPECT_EQ(board().Display(), kRunningImage);
    if (!c.button_pauses_too.empty()) {
      touch(c.button_pauses_too);
      EXPECT_TRUE(TickUntil([&] { return session.paused.load(); })) << c.button_pauses_too;
      touch(c.button_pauses_too);
      EXPECT_TRUE(TickUntil([&] { return !session.paused.load(); })) << c.button_pauses_too;
    }
    EXPECT_FALSE(TakeKey(session.key_down_queue)) << "a pause is no key event";

    const std::string paused = Command(kMicrobitPause);
    EXPECT_TRUE(paused.ends_with("?\r\nsynced\r\n")) << "no sample after the pause: " << paused;
    EXPECT_EQ(board().Display(), kPausedImage);
  }
}

TEST_F(MicrobitSessionTest, CtrlCStopsTheScriptReleasingHeldKeysAndGivesThePromptBack) {
  ASSERT_TRUE(UploadAndStart());
  Command(kMicrobitResume);
  ASSERT_TRUE(board().Press("a"));
  EXPECT_TRUE(TickUntil([&] { return TakeKey(session.key_down_queue).has_value(); }));

  Send(kMicrobitStop);
  const std::string stopped = ReadUntil(kMicrobitStopReply);
  EXPECT_TRUE(stopped.ends_with("K\xa7\r\n>>> ")) << stopped;
  EXPECT_EQ(stopped.find("Traceback"), std::string::npos) << stopped;
  EXPECT_EQ(board().Display(), kClearImage);
  EXPECT_EQ(board().Control("running"), "no");
  ASSERT_TRUE(board().Release("a"));

  console.SendCommand("1 + 1");
  EXPECT_EQ(ReadUntil(kMicrobitPrompt), "1 + 1\r\n2\r\n>>> ");
  EXPECT_TRUE(board().InputLog().ends_with("\\x031 + 1\\r\n")) << "Ctrl-C alone, without a CR";
}

}  // namespace
