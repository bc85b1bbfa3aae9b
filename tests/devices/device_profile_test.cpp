// SPDX-License-Identifier: GPL-3.0-or-later
// The device profiles against consoles played on ptys: the phone profile types exactly what the
// phone's own operations type, a command line with a ">" prompt and a Python console that is no
// micro:bit are left alone with a status that says what was found.

#include "devices/device_profile.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/clock.h"
#include "devices/microbit/microbit_script.h"
#include "devices/phone/pause_controls.h"
#include "devices/scripted_console.h"
#include "serial/my_serial.h"
#include "support/recording_tone.h"

namespace quorvex {

namespace {

// The phone's console: a prompt for a carriage return, the barrier's reply and the echo of the
// pause-key choice.
std::string PhoneAnswer(const std::string& line) {
  if (line == "\r") return "\r\n>>> ";
  if (line.ends_with("print 'kupa'\r")) return "kupa\r\n>>> ";
  if (line.starts_with("pause_key=")) return line.substr(0, line.size() - 1) + "\r\n>>> ";
  return "";
}

// A MicroPython board that is no micro:bit: Python 2 lines are a SyntaxError, and its platform
// is the Pico's.
std::string PicoAnswer(const std::string& line) {
  if (line == "\r" || line.ends_with("\x03\r")) return "\r\n>>> ";
  if (line.ends_with(std::string(kMicrobitPlatformQuery) + "\r")) {
    return std::string(kMicrobitPlatformQuery) + "\r\nrp2\r\n>>> ";
  }
  return "\r\nTraceback (most recent call last):\r\n  File \"<stdin>\", line 1\r\n"
         "SyntaxError: invalid syntax\r\n>>> ";
}

struct Link {
  Session session;
  RecordingTone tone;
  MySerial serial{tone};
  Console console{session, serial};
  ConnectionManager connection{session, serial, console, tone};

  Link() { session.mode = 1; }
  ~Link() { serial.Close(); }
};

// What a phone console was typed during `steps`, up to the final stop.
std::string Transcript(const std::function<void(Link&, const std::string&)>& steps) {
  ScriptedConsole phone(PhoneAnswer);
  Link link;
  steps(link, phone.Path());
  phone.WaitTyped("stop()\r", 3000);
  return phone.Typed();
}

TEST(PhoneProfile, TypesExactlyWhatThePhonesOwnOperationsType) {
  const std::string before = Transcript([](Link& link, const std::string& path) {
    ASSERT_TRUE(link.connection.ConnectPort(path, ConnectionManager::kSearchProbeTimeout));
    ASSERT_TRUE(link.console.StartPhoneScript().started);
    SendPauseKeyChoice(link.session, link.console, 0);
    TogglePause(link.session, link.console, link.tone);
    SetRotation(link.session, link.console, 180);
    SetLockRotation(link.session, link.console, false);
    SendPauseKeyChoice(link.session, link.console, 3);
    TogglePause(link.session, link.console, link.tone);
    link.console.StopScript();
  });
  const std::string after = Transcript([](Link& link, const std::string& path) {
    const DeviceConnect connect =
        ConnectDevice(link.connection, path, ConnectionManager::kSearchProbeTimeout, std::nullopt);
    ASSERT_TRUE(connect.connected);
    ASSERT_EQ(connect.kind, DeviceKind::kPhone);
    const DeviceKind kind = connect.kind;
    ASSERT_TRUE(StartDevice(kind, link.session, link.console).started);
    ProfileOf(kind).send_pause_key_choice(link.session, link.console, 0);
    ProfileOf(kind).toggle_pause(link.session, link.console, link.tone);
    ProfileOf(kind).set_rotation(link.session, link.console, 180);
    ProfileOf(kind).set_lock_rotation(link.session, link.console, false);
    ProfileOf(kind).mode_changed(link.session, link.console, ModeKind::kMouse);
    ProfileOf(kind).send_pause_key_choice(link.session, link.console, 3);
    ProfileOf(kind).toggle_pause(link.session, link.console, link.tone);
    ProfileOf(kind).stop(link.session, link.console);
  });
  EXPECT_TRUE(before.starts_with("\rstop()\raxyz_present = 1\n")) << before.substr(0, 40);
  EXPECT_TRUE(before.ends_with("pause(1)\rprint 'kupa'\rrot=180\rlock_rot=0\rpause_key=" +
                               std::to_string(PauseKeyScanCode(3)) +
                               "\rpause(0)\rprint 'kupa'\rstop()\r"))
      << Escaped(before.substr(before.size() - 120), 200);
  EXPECT_EQ(after, before);

  const std::string by_hand = Transcript([](Link& link, const std::string& path) {
    ASSERT_TRUE(ConnectDeviceByHand(link.connection, path, std::nullopt).connected);
    ASSERT_TRUE(StartDevice(DeviceKind::kPhone, link.session, link.console).started);
    ProfileOf(DeviceKind::kPhone).stop(link.session, link.console);
  });
  EXPECT_TRUE(by_hand.starts_with("\rstop()\raxyz_present = 1\n"));
  EXPECT_TRUE(by_hand.ends_with("start()\rrot=90\rlock_rot=1\rprint 'kupa'\rstop()\r"));
}

TEST(DeviceSearch, ACommandLineWithAPromptIsLeftAloneAfterOneCarriageReturn) {
  for (const std::string prompt : {"\r\n> ", "\r\nrouter> "}) {
    ScriptedConsole shell([&](const std::string& line) { return line == "\r" ? prompt : ""; });
    Link link;
    const DeviceConnect connect = ConnectDevice(
        link.connection, shell.Path(), ConnectionManager::kSearchProbeTimeout, std::nullopt);
    EXPECT_FALSE(connect.connected);
    EXPECT_EQ(connect.failure, "");
    EXPECT_FALSE(link.serial.IsOpen());
    EXPECT_EQ(link.session.connected, 0);
    EXPECT_NE(connect.status.find(Escaped(prompt)), std::string::npos) << connect.status;
    EXPECT_NE(connect.status.find("left alone"), std::string::npos) << connect.status;
    SleepMs(100);
    EXPECT_EQ(shell.Typed(), "\r");
    EXPECT_EQ(link.tone.Count(), 0u) << "no connect beeps";
  }
}

TEST(DeviceSearch, AMicroPythonBoardWithoutTheMicrobitModuleIsLeftAloneWithTheSettingNamed) {
  ScriptedConsole pico(PicoAnswer);
  Link link;
  link.session.sound = false;
  link.console.reply_limit_ms = 3000;
  const DeviceConnect connect = ConnectDevice(link.connection, pico.Path(),
                                              ConnectionManager::kSearchProbeTimeout, std::nullopt);
  ASSERT_TRUE(connect.connected);
  ASSERT_EQ(connect.kind, DeviceKind::kPhone) << "a Python console with nothing to tell it apart";

  const ScriptStart phone = StartDevice(DeviceKind::kPhone, link.session, link.console);
  EXPECT_FALSE(phone.started);
  EXPECT_EQ(phone.answer, "SyntaxError: invalid syntax");
  const DeviceDecision next =
      ChooseAfterFailure(DeviceKind::kPhone, phone.answer, std::nullopt, pico.Path());
  ASSERT_EQ(next.kind, DeviceKind::kMicrobit);

  const size_t typed_before = pico.Typed().size();
  const ScriptStart microbit = StartDevice(DeviceKind::kMicrobit, link.session, link.console);
  EXPECT_FALSE(microbit.started);
  EXPECT_EQ(microbit.answer, "not a micro:bit: sys.platform is rp2");
  EXPECT_FALSE(link.session.started);
  const std::string asked = pico.Typed().substr(typed_before);
  EXPECT_EQ(asked, std::string(kMicrobitInterrupt) + std::string(kMicrobitPlatformQuery) + "\r")
      << "nothing uploaded: " << Escaped(asked, 200);

  const DeviceDecision last =
      ChooseAfterFailure(DeviceKind::kMicrobit, microbit.answer, std::nullopt, pico.Path());
  EXPECT_EQ(last.kind, std::nullopt);
  EXPECT_NE(last.status.find("sys.platform is rp2"), std::string::npos) << last.status;
  EXPECT_NE(last.status.find("device_ports=" + pico.Path() + ":"), std::string::npos)
      << last.status;
}

}  // namespace

}  // namespace quorvex
