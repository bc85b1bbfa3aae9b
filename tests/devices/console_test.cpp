// SPDX-License-Identifier: GPL-3.0-or-later
#include "devices/console.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

#include "core/clock.h"
#include "devices/phone/phone_script.h"
#include "devices/scripted_console.h"
#include "serial/my_serial.h"
#include "support/recording_tone.h"

namespace quorvex {

namespace {

using namespace std::chrono_literals;

class ConsoleTest : public ::testing::Test {
 protected:
  explicit ConsoleTest(std::function<std::string(const std::string&)> answer = {})
      : phone(std::move(answer)) {}

  void SetUp() override {
    ASSERT_FALSE(phone.Path().empty());
    serial.OpenLink(phone.Path(), 115200, Parity::None, 8, StopBits::One, FlowControl::None);
    ASSERT_TRUE(serial.IsOpen());
    session.connected = 1;
  }
  void TearDown() override { serial.Close(); }

  // Waits until the link holds `count` received bytes.
  bool Received(int count) {
    for (int i = 0; i < 500 && serial.rx.ReceivedCount() < count; ++i) serial.Pull(2);
    return serial.rx.ReceivedCount() >= count;
  }

  ScriptedConsole phone;
  RecordingTone tone;
  Session session;
  MySerial serial{tone};
  Console console{session, serial};
};

TEST_F(ConsoleTest, WaitForReplyStopsRightAfterTheMarkerAndReadsNothingBeyond) {
  const std::string reply = "print 'kupa'\r\nkupa\r\n>>> ";
  phone.Send(reply + "a 1 2 3\r\n");
  ASSERT_TRUE(Received(static_cast<int>(reply.size()) + 9));
  std::string transcript = "before:";
  EXPECT_TRUE(console.WaitForReply(Console::kBarrierReply, &transcript));
  EXPECT_EQ(serial.rx.ReadChar(0), 'a');
  EXPECT_EQ(transcript, "before:" + reply) << "the transcript gets what was read";
}

// Right after a resume the script's samples come between the lines of the console's reply.
TEST_F(ConsoleTest, WaitForReplyFindsTheMarkerAcrossSampleLines) {
  const struct {
    const char* name;
    std::string stream;
    bool found;
  } cases[] = {
      {"a sample before the prompt", "print 'kupa'\r\nkupa\r\na 1 2 3\r\n>>> ", true},
      {"samples before and inside", "a 0 0 0\r\nkupa\r\na 1 2 3\r\na -4 5 6\r\n>>> ", true},
      {"no sample at all", "kupa\r\n>>> ", true},
      {"a line that is no sample", "kupa\r\nhello\r\n>>> ", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    phone.Send(c.stream);
    std::string transcript;
    EXPECT_EQ(console.WaitForReply(Console::kBarrierReply, &transcript), c.found);
    EXPECT_EQ(transcript, c.stream) << "the transcript keeps every byte";
  }
}

TEST_F(ConsoleTest, WaitForReplyGivesUpAfter700MillisecondsOfSilence) {
  phone.Send("kupa\r\n>> ");
  const auto start = std::chrono::steady_clock::now();
  std::string transcript;
  EXPECT_FALSE(console.WaitForReply(Console::kBarrierReply, &transcript));
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_GE(waited, 690ms);
  EXPECT_LT(waited, 3s);
  EXPECT_EQ(transcript, "kupa\r\n>> ");
}

TEST_F(ConsoleTest, WaitForReplyEndsAtItsLimitOnAnEndlessStream) {
  console.reply_limit_ms = 1500;
  std::atomic<bool> streaming{true};
  std::thread stream([&] {
    while (streaming) {
      phone.Send("a 1 2 3\r\n");
      std::this_thread::sleep_for(5ms);
    }
  });
  const auto start = std::chrono::steady_clock::now();
  std::string transcript;
  EXPECT_FALSE(console.WaitForReply(Console::kBarrierReply, &transcript));
  const auto waited = std::chrono::steady_clock::now() - start;
  streaming = false;
  stream.join();
  EXPECT_GE(waited, 1490ms);
  EXPECT_LT(waited, 5s);
  EXPECT_LE(transcript.size(), Console::kTranscriptLimit);
  EXPECT_TRUE(transcript.starts_with("a 1 2 3\r\n")) << transcript.substr(0, 20);
}

TEST_F(ConsoleTest, SendCommandTypesTextAndCarriageReturnOnlyWhileConnected) {
  session.connected = 0;
  EXPECT_EQ(console.SendCommand("stop()"), -1);
  session.connected = 1;
  EXPECT_EQ(console.SendCommand("pause(1)"), 0);
  ASSERT_TRUE(phone.WaitTyped("\r", 2000));
  EXPECT_EQ(phone.Typed(), "pause(1)\r");
}

TEST_F(ConsoleTest, WritesToAClosedLinkAreLostQuietly) {
  serial.Close();
  console.SendChar('\r');
  EXPECT_EQ(console.SendCommand("stop()"), 0);
  console.StopScript();
  EXPECT_TRUE(session.paused);
  EXPECT_FALSE(session.started);
}

TEST_F(ConsoleTest, StopScriptTypesStopAndLeavesTheSessionPausedAndNotStarted) {
  session.started = true;
  console.StopScript();
  EXPECT_TRUE(phone.WaitTyped("stop()\r", 2000));
  EXPECT_TRUE(session.paused);
  EXPECT_FALSE(session.started);
}

TEST_F(ConsoleTest, SendFileSendsTheWholeFileAndNothingForAMissingOne) {
  const std::filesystem::path path = std::filesystem::temp_directory_path() / "quorvex_test.py";
  std::ofstream(path, std::ios::binary) << "print 1\n\tx\r\n";
  EXPECT_FALSE(console.SendFile((path.string() + ".missing")));
  EXPECT_TRUE(console.SendFile(path.string()));
  EXPECT_TRUE(phone.WaitTyped("\tx\r\n", 2000));
  EXPECT_EQ(phone.Typed(), "print 1\n\tx\r\n");
  std::filesystem::remove(path);
}

TEST_F(ConsoleTest, ConsoleMemoKeysReachThePhoneOnlyWhilePassingThrough) {
  session.console_passthrough = false;
  console.ConsoleMemoKey('x');
  session.console_passthrough = true;
  console.ConsoleMemoKey('y');
  ASSERT_TRUE(phone.WaitTyped("y", 2000));
  EXPECT_EQ(phone.Typed(), "y");
}

// A console that answers the barrier like the phone does.
std::string AnswerBarrier(const std::string& typed) {
  return typed.ends_with("print 'kupa'\r") ? "print 'kupa'\r\nkupa\r\n>>> " : "";
}

class StartPhoneScriptTest : public ConsoleTest {
 protected:
  StartPhoneScriptTest() : ConsoleTest(AnswerBarrier) {}
};

TEST_F(StartPhoneScriptTest, UploadsTheScriptThenStartsItPausedWithRotationAndLock) {
  session.rotation = 180;
  session.lock_rotation = false;
  const ScriptStart result = console.StartPhoneScript();
  EXPECT_EQ(phone.Typed(),
            std::string(PhoneScript()) + "start()\rrot=180\rlock_rot=0\rprint 'kupa'\r");
  EXPECT_TRUE(result.started);
  EXPECT_EQ(result.answer, "");
  EXPECT_TRUE(session.started);
  EXPECT_TRUE(session.paused);
  EXPECT_FALSE(session.console_passthrough);
  EXPECT_EQ(serial.rx.ReadChar(0), -1) << "the barrier's reply is consumed";
}

// A console without the script's functions: each call fails, and the barrier is never answered.
std::string AnswerWithErrors(const std::string& typed) {
  if (typed.ends_with("start()\r")) {
    return "start()\r\nTraceback (most recent call last):\r\n  File \"<stdin>\", line 1, in "
           "<module>\r\nNameError: name 'start' is not defined\r\n>>> ";
  }
  if (typed.ends_with("rot=90\r")) return "rot=90\r\n>>> ";
  return "";
}

class FailingStartTest : public ConsoleTest {
 protected:
  FailingStartTest() : ConsoleTest(AnswerWithErrors) {}
};

TEST_F(FailingStartTest, AStartWithoutTheBarrierReplyIsNotStartedAndSaysWhy) {
  session.rotation = 90;
  session.started = false;
  const ScriptStart result = console.StartPhoneScript();
  EXPECT_FALSE(result.started);
  EXPECT_EQ(result.answer, "NameError: name 'start' is not defined");
  EXPECT_FALSE(session.started);
  EXPECT_TRUE(session.paused);
  EXPECT_TRUE(session.console_passthrough) << "the console stays reachable to look into it";
}

TEST(LastErrorLineTest, TakesTheLastLineThatReportsAnError) {
  const struct {
    const char* transcript;
    const char* line;
  } cases[] = {
      {"", ""},
      {">>> print 1\r\n1\r\n>>> ", ""},
      {"ImportError: No module named android\r\n>>> x\r\nNameError: name 'x' is not "
       "defined\r\n>>> ",
       "NameError: name 'x' is not defined"},
      {"SyntaxError: invalid syntax  \r", "SyntaxError: invalid syntax"},
      {"Error without a colon\r\n", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(LastErrorLine(c.transcript), c.line) << c.transcript;
}

TEST_F(StartPhoneScriptTest, DeveloperStartSendsTheFileAndCopiesTheReplyThenStops) {
  const std::filesystem::path path = std::filesystem::temp_directory_path() / "quorvex_python.py";
  std::ofstream(path, std::ios::binary) << "x = 1\n";
  std::string memo;
  EXPECT_TRUE(console.DeveloperStart(path.string(), [&](char c) { memo.push_back(c); }));
  EXPECT_EQ(phone.Typed(), "x = 1\nstart()\rprint 'kupa'\r");
  EXPECT_EQ(memo, "print 'kupa'\r\nkupa\r\n>>> ");
  EXPECT_TRUE(session.started);
  EXPECT_FALSE(session.console_passthrough);

  console.DeveloperStart(path.string(), {});
  EXPECT_FALSE(session.started);
  EXPECT_TRUE(phone.WaitTyped("stop()\r", 2000));
  std::filesystem::remove(path);
}

}  // namespace

}  // namespace quorvex
