#include "session/connection_manager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/clock.h"
#include "serial/my_serial.h"
#include "session/scripted_console.h"
#include "support/recording_tone.h"

namespace quorvex {

namespace {

using Tones = std::vector<RecordingTone::Tone>;
const Tones kRising = {{1000, 50}, {1500, 50}, {2000, 50}};
const Tones kFalling = {{2000, 50}, {1500, 50}, {1000, 50}};
const Tones kManualFailure = {{1000, 150}, {700, 150}};

// The port list widget: records rebuilds and every selection.
struct RecordingPortList final : PortListView {
  std::vector<std::string> items;
  int selected = -1;
  int rebuilds = 0;
  int height = 0;
  std::vector<int> selections;

  void Rebuild(const std::vector<std::string>& ports) override {
    items = ports;
    selected = -1;
    height = PortListHeight(static_cast<int>(ports.size()));
    ++rebuilds;
  }
  int Count() const override { return static_cast<int>(items.size()); }
  std::string Item(int index) const override { return items.at(static_cast<size_t>(index)); }
  int Selected() const override { return selected; }
  void Select(int index) override {
    selected = index;
    selections.push_back(index);
  }
};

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
  RecordingPortList ports;
  std::vector<std::string> found;
  std::vector<std::string> errors;
  std::vector<bool> auto_connect_set;
  ConnectionManager manager{session, serial, console, tone, ports, [this](int) { return found; }};

  void SetUp() override {
    manager.show_error = [this](const std::string& text) { errors.push_back(text); };
    manager.set_auto_connect = [this](bool ticked) {
      auto_connect_set.push_back(ticked);
      manager.cbAuto_connectClick(ticked);
    };
  }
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

TEST_F(ConnectionTest, AFailedManualConnectClosesThePortAndAlwaysBeepsTwice) {
  for (const bool sound : {true, false}) {
    ScriptedConsole silent;
    session.sound = sound;
    ports.Rebuild({silent.Path()});
    ports.Select(0);
    manager.bConnectClick();
    EXPECT_EQ(session.connected, 0);
    EXPECT_FALSE(serial.IsOpen());
    EXPECT_EQ(tone.Take(), kManualFailure);
  }
}

TEST_F(ConnectionTest, ConnectWithNoPortSelectedReportsAndOpensNothing) {
  ports.Rebuild({"/dev/null"});
  manager.bConnectClick();
  EXPECT_EQ(errors, std::vector<std::string>{kNoPortSelected});
  EXPECT_FALSE(serial.IsOpen());
  EXPECT_EQ(tone.Take(), Tones{});
}

TEST_F(ConnectionTest, DisconnectByTheUserStopsTheScriptBeepsAndUnticksAutoConnect) {
  for (const bool sound : {true, false}) {
    ScriptedConsole phone(Prompt);
    session.sound = sound;
    ports.Rebuild({phone.Path()});
    ports.Select(0);
    manager.bConnectClick();
    ASSERT_EQ(session.connected, 1);
    session.started = true;
    tone.Take();
    manager.bConnectClick();
    EXPECT_TRUE(phone.WaitTyped("stop()\rstop()\r", 2000));
    EXPECT_EQ(session.connected, 0);
    EXPECT_FALSE(session.started);
    EXPECT_TRUE(session.paused);
    EXPECT_FALSE(serial.IsOpen());
    EXPECT_EQ(tone.Take(), sound ? kFalling : Tones{});
    EXPECT_EQ(auto_connect_set.back(), false);
    EXPECT_FALSE(session.searching);
  }
}

TEST_F(ConnectionTest, PortListIsRebuiltOnlyWhenItChangesAndTheSelectionReturns) {
  session.searching = false;
  found = {"/dev/a", "/dev/b", "/dev/c"};
  manager.Timer6Timer();
  EXPECT_EQ(ports.rebuilds, 1);
  EXPECT_EQ(ports.height, 60);
  ports.Select(1);
  ports.selections.clear();
  manager.Timer6Timer();
  EXPECT_EQ(ports.rebuilds, 1);
  EXPECT_EQ(ports.selections, (std::vector<int>{0, 1, 2, 1}));
  found = {"/dev/a", "/dev/b", "/dev/d"};
  manager.Timer6Timer();
  EXPECT_EQ(ports.rebuilds, 2) << "a change in the last slot counts";
  EXPECT_EQ(ports.items, found);
  EXPECT_EQ(ports.Selected(), 1);
  EXPECT_FALSE(serial.IsOpen());
}

TEST_F(ConnectionTest, SearchingConnectsTheFirstPortThatAnswersAndKeepsItSelected) {
  ScriptedConsole silent;
  ScriptedConsole phone(Prompt);
  session.searching = true;
  session.sound = false;
  found = {"/nonexistent/port", silent.Path(), phone.Path()};
  manager.Timer6Timer();
  EXPECT_EQ(session.connected, 1);
  EXPECT_EQ(ports.Selected(), 2);
  EXPECT_EQ(silent.Typed(), "\r") << "the silent port was probed";
  EXPECT_TRUE(serial.IsOpen());
}

TEST_F(ConnectionTest, AutoConnectBoxSetsSearchingAndDisablesConnect) {
  std::vector<bool> enabled;
  manager.enable_connect = [&](bool on) { enabled.push_back(on); };
  manager.cbAuto_connectClick(true);
  EXPECT_TRUE(session.searching);
  manager.cbAuto_connectClick(false);
  EXPECT_FALSE(session.searching);
  EXPECT_EQ(enabled, (std::vector<bool>{false, true}));
}

}  // namespace

}  // namespace quorvex
