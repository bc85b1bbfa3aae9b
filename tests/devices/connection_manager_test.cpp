// SPDX-License-Identifier: GPL-3.0-or-later
#include "devices/connection_manager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/clock.h"
#include "devices/scripted_console.h"
#include "serial/my_serial.h"
#include "support/recording_tone.h"

namespace quorvex {

namespace {

using Tones = std::vector<RecordingTone::Tone>;
const Tones kRising = {{1000, 50}, {1500, 50}, {2000, 50}};
const Tones kFalling = {{2000, 50}, {1500, 50}, {1000, 50}};

// Answers a carriage return like the phone's console: CR LF and the prompt.
std::string Prompt(const std::string& typed) {
  return typed == "\r" ? "\r\n>>> " : "";
}

class ConnectionTest : public ::testing::Test {
 protected:
  Session session;
  RecordingTone tone;
  MySerial serial{tone};
  Console console{session, serial};
  ConnectionManager manager{session, serial, console, tone};

  void TearDown() override { serial.Close(); }

  bool Open(const ScriptedConsole& phone) {
    serial.OpenLink(phone.Path(), 115200, Parity::None, 8, StopBits::One, FlowControl::None);
    return serial.IsOpen();
  }
};

TEST_F(ConnectionTest, ProbeBelowTenMillisecondsSendsNothing) {
  ScriptedConsole phone(Prompt);
  ASSERT_TRUE(Open(phone));
  EXPECT_FALSE(manager.ProbeConsole(9));
  SleepMs(50);
  EXPECT_EQ(phone.Typed(), "");
}

TEST_F(ConnectionTest, ProbeSucceedsOnlyOnTheStartOfAFreshPrompt) {
  const struct {
    const char* reply;
    bool answered;
  } cases[] = {
      {"\r\n>>> ", true}, {"\r\n>>> and more\r\n>>> ", true},
      {"\n>>> ", false},  {"a 1 2 3\r\n\r\n>>> ", false},
      {"\r\n", false},    {"", false},
  };
  for (const auto& c : cases) {
    ScriptedConsole phone([&](const std::string&) { return std::string(c.reply); });
    ASSERT_TRUE(Open(phone));
    EXPECT_EQ(manager.ProbeConsole(100), c.answered) << c.reply;
    EXPECT_EQ(phone.Typed(), "\r");
    if (c.answered) {
      EXPECT_EQ(serial.rx.ReadChar(0), -1) << "the rest is drained";
    }
    serial.Close();
  }
}

TEST_F(ConnectionTest, ConnectBeepsWhenSoundIsOnAndStopsAnOldScript) {
  for (const bool sound : {true, false}) {
    ScriptedConsole phone(Prompt);
    session.sound = sound;
    session.connected = 0;
    ASSERT_TRUE(manager.ConnectPort(phone.Path(), 200));
    EXPECT_EQ(session.connected, 1);
    EXPECT_TRUE(serial.IsOpen());
    EXPECT_TRUE(phone.WaitTyped("\rstop()\r", 2000));
    EXPECT_EQ(tone.Take(), sound ? kRising : Tones{});
    serial.Close();
  }
}

TEST_F(ConnectionTest, AFailedConnectClosesThePortSilentlyAndSaysWhy) {
  ScriptedConsole silent;
  const struct {
    std::string path;
    bool has_reason;  // the port would not open: the system's text; no answer: empty
  } cases[] = {{silent.Path(), false}, {"/nonexistent/port", true}};
  for (const auto& c : cases) {
    std::string failure = "stale";
    EXPECT_FALSE(manager.ConnectPort(c.path, 100, &failure)) << c.path;
    EXPECT_EQ(!failure.empty(), c.has_reason) << c.path << ": " << failure;
    EXPECT_EQ(session.connected, 0);
    EXPECT_FALSE(serial.IsOpen());
  }
  EXPECT_FALSE(manager.ConnectPort("/nonexistent/port", 100)) << "the reason is optional";
  EXPECT_EQ(silent.Typed(), "\r") << "the silent port was probed";
  EXPECT_EQ(tone.Take(), Tones{});
}

TEST_F(ConnectionTest, DisconnectStopsARunningScriptAndBeepsWhenConnected) {
  const struct { bool sound, started; } cases[] = {{true, true}, {false, true}, {true, false}};
  for (const auto& c : cases) {
    ScriptedConsole phone(Prompt);
    session.sound = c.sound;
    ASSERT_TRUE(manager.ConnectPort(phone.Path(), 200));
    ASSERT_TRUE(phone.WaitTyped("\rstop()\r", 2000));
    session.started = c.started;
    session.paused = false;
    tone.Take();
    manager.Disconnect();
    if (c.started) {
      EXPECT_TRUE(phone.WaitTyped("stop()\rstop()\r", 2000));
      EXPECT_TRUE(session.paused);
    } else {
      SleepMs(50);
      EXPECT_EQ(phone.Typed(), "\rstop()\r") << "no script to stop";
    }
    EXPECT_EQ(session.connected, 0);
    EXPECT_FALSE(session.started);
    EXPECT_EQ(tone.Take(), c.sound ? kFalling : Tones{});
    manager.Disconnect();
    EXPECT_EQ(tone.Take(), Tones{}) << "no farewell when not connected";
    serial.Close();
  }
}

}  // namespace

}  // namespace quorvex
