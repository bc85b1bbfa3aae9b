// SPDX-License-Identifier: GPL-3.0-or-later
// The session controller on its own thread against consoles played on ptys: the connect, upload
// and pause sequences, link loss and recovery, ports that are not the device, a flood of samples,
// a console that answers the barrier with an error, and the user's disconnect.

#include "session/session_controller.h"

#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>

#include "devices/console.h"
#include "devices/scripted_console.h"
#include "session/session_controller_fixture.h"

namespace quorvex {

namespace {

using Tone = RecordingTone::Tone;

size_t Occurrences(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// Settings that no open of ours makes: a port left so must be found so again.
termios ForeignSettings(termios settings) {
  cfsetispeed(&settings, B9600);
  cfsetospeed(&settings, B9600);
  settings.c_cflag |= CSTOPB;
  return settings;
}

bool SameSettings(const termios& a, const termios& b) {
  return cfgetospeed(&a) == cfgetospeed(&b) && a.c_cflag == b.c_cflag && a.c_iflag == b.c_iflag &&
         a.c_oflag == b.c_oflag && a.c_lflag == b.c_lflag;
}

TEST_F(SessionControllerTest, FindsTheConsoleUploadsTheScriptAndWaitsPaused) {
  ScriptedConsole phone(PhoneAnswer);
  SetPorts({phone.Path()});
  Start();
  ASSERT_TRUE(ReachesState(LinkState::kPaused));
  const std::string typed = phone.Typed();
  // The probe, the old script's stop, the script, its start and options, the barrier, the key.
  EXPECT_TRUE(typed.starts_with("\rstop()\raxyz_present = 1\n")) << typed.substr(0, 40);
  EXPECT_NE(typed.find("start()\rrot=90\rlock_rot=1\rprint 'kupa'\rpause_key=302\r"),
            std::string::npos);
  EXPECT_EQ(Status().port, phone.Path());
  EXPECT_TRUE(Status().paused);

  // A sample resumes the session.
  phone.Send("a 1 2 3\r\n");
  ASSERT_TRUE(ReachesState(LinkState::kRunning));
  EXPECT_FALSE(Status().paused);
  // The stream going quiet pauses it again.
  EXPECT_TRUE(ReachesState(LinkState::kPaused, 2000));
}

TEST_F(SessionControllerTest, AHangUpEndsTheConnectionAndThePhoneIsFoundAgainOnTheSamePath) {
  const std::string link = dir.File("phone");
  auto phone = std::make_unique<ScriptedConsole>(PhoneAnswer);
  std::filesystem::create_symlink(phone->Path(), link);
  SetPorts({link});
  Start();
  ASSERT_TRUE(ReachesState(LinkState::kPaused));

  phone.reset();  // the link drops
  ASSERT_TRUE(Eventually([&] { return Status().reason == LinkReason::kLinkLost; }));
  EXPECT_NE(Status().state, LinkState::kPaused);
  EXPECT_FALSE(Started());

  // The phone comes back behind the same link.
  phone = std::make_unique<ScriptedConsole>(PhoneAnswer);
  std::filesystem::remove(link);
  std::filesystem::create_symlink(phone->Path(), link);
  ASSERT_TRUE(ReachesState(LinkState::kPaused, 15000));
  EXPECT_NE(phone->Typed().find("print 'kupa'\r"), std::string::npos);
}

TEST_F(SessionControllerTest, APortThatHangsUpOrBabblesGivesWayToTheGoodOne) {
  // Answers the probe like a console, then sends nothing readable at all.
  std::atomic<bool> babbling{true};
  ScriptedConsole babbler([](const std::string& line) {
    return line == "\r" ? std::string("\r\n>>> ") : std::string("\x01\x02 nonsense \x03");
  });
  std::thread noise([&] {
    while (babbling) {
      babbler.Send("zzzzzzzzzzzzzzzz");
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  });
  ScriptedConsole phone(PhoneAnswer);
  SetPorts({babbler.Path(), phone.Path()});
  Start();
  ASSERT_TRUE(Eventually(
      [&] { return Status().state == LinkState::kPaused && Status().port == phone.Path(); },
      20000));
  babbling = false;
  noise.join();
  // The babbler got the script at most a few times, never again and again.
  const std::string typed = babbler.Typed();
  size_t uploads = 0;
  for (size_t at = typed.find("axyz_present = 1"); at != std::string::npos;
       at = typed.find("axyz_present = 1", at + 1)) {
    ++uploads;
  }
  EXPECT_LE(uploads, 2u);
}

TEST_F(SessionControllerTest, AFloodIsTakenUpToItsNewestSample) {
  ScriptedConsole phone(PhoneAnswer);
  SetPorts({phone.Path()});
  Start();
  ASSERT_TRUE(ReachesState(LinkState::kPaused));
  std::string flood;
  for (int i = 0; i < 20000; ++i) flood += "a " + std::to_string(i) + " 0 0\r\n";
  // The readout is renewed every few samples: enough of the newest that one renewal shows it.
  for (int i = 0; i < 20; ++i) flood += "a 777 1 2\r\n";
  phone.Send(flood);
  ASSERT_TRUE(Eventually([&] { return Status().sample.x == 777; }));
  EXPECT_EQ(Status().sample.y, 1);
  EXPECT_EQ(Status().sample.z, 2);
  EXPECT_EQ(Status().sample_label, "Acc x: 777\nAcc y: 1\nAcc z: 2");
}

// A paused device is silent, and the controller sleeps until its probe 5 s on: a mode chosen
// meanwhile still lets go of the old mode's keys at once, and the status shows the new mode.
TEST_F(SessionControllerTest, AModeChangeReachesASilentPausedSessionAtOnce) {
  ScriptedConsole phone(PhoneAnswer);
  SetPorts({phone.Path()});
  Start();
  ASSERT_TRUE(ReachesState(LinkState::kPaused));
  EXPECT_EQ(Status().mode, 2);
  const int before = releases.load();
  controller->SetMode(1);
  EXPECT_TRUE(Eventually([&] { return releases.load() > before && Status().mode == 1; }, 2500));
  EXPECT_EQ(Status().state, LinkState::kPaused);
}

TEST_F(SessionControllerTest, AConsoleThatAnswersTheBarrierWithAnErrorIsNeverStarted) {
  ScriptedConsole board([](const std::string& line) {
    if (line == "\r") return std::string("\r\n>>> ");
    if (line.ends_with("print 'kupa'\r")) {
      return std::string("  File \"<stdin>\", line 1\r\nSyntaxError: invalid syntax\r\n>>> ");
    }
    return std::string();
  });
  SetPorts({board.Path()});
  Start();
  // The phone's script met a Python 3 console: the micro:bit's profile is tried on it too.
  ASSERT_TRUE(Eventually([&] { return Status().reason == LinkReason::kScriptFailed; }, 30000));
  EXPECT_NE(Status().reason_detail.find("no micro:bit"), std::string::npos)
      << Status().reason_detail;
  EXPECT_FALSE(Started());
  // Left alone while it is listed: the scripts are not typed into it again and again.
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  const std::string typed = board.Typed();
  EXPECT_EQ(typed.find("import appuifw"), typed.rfind("import appuifw"));
  EXPECT_NE(Status().state, LinkState::kPaused);
}

TEST_F(SessionControllerTest, AConsoleThatStopsAnsweringDuringTheUploadIsNotStarted) {
  ScriptedConsole mute([](const std::string& line) {
    return line == "\r" ? std::string("\r\n>>> ") : std::string();
  });
  SetPorts({mute.Path()});
  Start();
  ASSERT_TRUE(Eventually([&] { return Status().reason == LinkReason::kScriptFailed; }));
  EXPECT_FALSE(Started());
}

TEST_F(SessionControllerTest, DisconnectUnderAutoConnectStopsTheScriptAndUnticksIt) {
  ScriptedConsole phone(PhoneAnswer);
  SetPorts({phone.Path()});
  settings.sound = true;
  Start();
  ASSERT_TRUE(ReachesState(LinkState::kPaused));
  tone.Take();
  controller->ToggleConnection("");
  ASSERT_TRUE(ReachesState(LinkState::kDisconnected));
  EXPECT_FALSE(Status().auto_connect);
  EXPECT_TRUE(phone.Typed().ends_with("stop()\r"));
  EXPECT_EQ(tone.Take(), (std::vector<Tone>{{2000, 50}, {1500, 50}, {1000, 50}}));
}

TEST_F(SessionControllerTest, ResumingAfterAPcPausePlaysNoStallBeep) {
  ScriptedConsole phone(PhoneAnswer);
  SetPorts({phone.Path()});
  settings.sound = true;
  Start();
  ASSERT_TRUE(ReachesState(LinkState::kPaused));
  tone.Take();
  controller->TogglePause();  // resume: "pause(1)" and the barrier
  ASSERT_TRUE(ReachesState(LinkState::kRunning));
  EXPECT_EQ(tone.Take(), (std::vector<Tone>{{1000, 30}}));
  phone.Send("a 1 1 1\r\n");
  // Silence after the resume stalls once, with one beep, and no more.
  ASSERT_TRUE(ReachesState(LinkState::kPaused, 2000));
  std::this_thread::sleep_for(std::chrono::milliseconds(700));
  EXPECT_EQ(tone.Take(), (std::vector<Tone>{{300, 30}}));
}

}  // namespace

}  // namespace quorvex

namespace quorvex {
namespace {

// A console whose terminal echoes the probe's carriage return before its prompt comes, as one
// that is still starting does, is no answer yet: the port is tried again until the prompt comes.
TEST_F(SessionControllerTest, AnEchoOnlyAnswerIsNoAnswerYetAndThePortIsTriedAgain) {
  std::atomic<int> probes{0};
  ScriptedConsole phone([&](const std::string& line) {
    if (line == "\r" && ++probes <= 2) return std::string("\r\n");
    return PhoneAnswer(line);
  });
  SetPorts({phone.Path()});
  Start();
  ASSERT_TRUE(ReachesState(LinkState::kPaused, 30000)) << Status().reason_detail;
  EXPECT_GE(probes.load(), 3);
}

TEST_F(SessionControllerTest, AForeignAnswerIsLeftAloneWhileListedButConnectByHandTriesIt) {
  ScriptedConsole router([](const std::string& line) {
    return line == "\r" ? std::string("\r\nRouter>") : std::string();
  });
  SetPorts({router.Path()});
  Start();
  ASSERT_TRUE(Eventually([&] { return Status().reason == LinkReason::kLeftAlone; }));
  ASSERT_TRUE(SearchRoundsPass(6));
  EXPECT_EQ(Occurrences(router.Typed(), "\r"), 1u) << "probed again while listed";
  controller->ToggleConnection(router.Path());
  EXPECT_TRUE(Eventually([&] { return Occurrences(router.Typed(), "\r") >= 2; }))
      << "Connect by hand did not try it";
}

TEST_F(SessionControllerTest, AConsoleThatDoesNotRunTheScriptIsLeftAloneWhileListed) {
  ScriptedConsole bare(BareConsoleAnswer);
  SetPorts({bare.Path()});
  Start();
  ASSERT_TRUE(Eventually([&] { return Status().reason == LinkReason::kScriptFailed; }, 30000));
  ASSERT_TRUE(SearchRoundsPass(8));
  EXPECT_EQ(Occurrences(bare.Typed(), "start()\r"), 1u)
      << "the script typed again: " << ::testing::PrintToString(diag.Lines());
  EXPECT_FALSE(Started());
}

// A phone whose console restarts behind a link that stays up (a Bluetooth serial link) answers
// the probe's carriage return as the running script did; the probe asks the script itself, and
// a bare console gets the script again.
TEST_F(SessionControllerTest, AConsoleThatRestartsBehindItsLinkGetsTheScriptAgain) {
  std::atomic<bool> running{false};
  ScriptedConsole phone([&](const std::string& line) {
    if (line.ends_with(std::string(Console::kScriptProbe) + "\r")) {
      return std::string(running ? "1\r\nkupa\r\n>>> "
                                 : "Traceback (innermost last):\r\n  File \"<console>\", line 1, "
                                   "in ?\r\nNameError: goo\r\n>>> ");
    }
    if (line.ends_with("start()\r")) running = true;
    return PhoneAnswer(line);
  });
  SetPorts({phone.Path()});
  Start();
  ASSERT_TRUE(ReachesState(LinkState::kPaused));
  const int tried = 2;
  int recovered = 0;
  for (int restart = 1; restart <= tried; ++restart) {
    running = false;  // the console restarts; the port stays
    const auto restarted = std::chrono::steady_clock::now();
    if (!Eventually([&] { return Occurrences(phone.Typed(), "start()\r") > size_t(restart); },
                    30000) ||
        !ReachesState(LinkState::kPaused, 30000)) {
      break;
    }
    ++recovered;
    RecordProperty(
        "seconds_to_paused_" + std::to_string(restart),
        std::to_string(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - restarted).count()));
  }
  EXPECT_EQ(recovered, tried);
  EXPECT_TRUE(Started());
}

// The end of the link during the upload wakes the waiting read: the connection ends at once,
// and the status says the link was lost, not that the console answered wrongly.
TEST_F(SessionControllerTest, ALinkLostDuringTheUploadIsToldAsLost) {
  struct Case {
    const char* device;
    std::function<std::string(const std::string&)> answer;
    std::string typed_when_lost;
  } cases[] = {
      {"phone",
       [](const std::string& line) {
         // The barrier's reply never comes: the upload waits for it when the link ends.
         return line.ends_with("print 'kupa'\r") ? std::string() : PhoneAnswer(line);
       },
       "print 'kupa'\r"},
      {"micro:bit",
       [](const std::string& line) {
         return line == "\r" ? std::string(
                                   "\r\nMicroPython v1.22.0 on 2024-01-01; micro:bit "
                                   "v2.1.1 with nRF52833\r\n>>> ")
                             : std::string();
       },
       "sys.platform"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.device);
    auto device = std::make_unique<ScriptedConsole>(c.answer);
    SetPorts({device->Path()});
    Start();
    ASSERT_TRUE(
        Eventually([&] { return device->Typed().find(c.typed_when_lost) != std::string::npos; }));
    device.reset();
    EXPECT_TRUE(Eventually([&] { return Status().reason == LinkReason::kLinkLost; }))
        << static_cast<int>(Status().reason) << " " << Status().reason_detail << " "
        << ::testing::PrintToString(diag.Lines());
    EXPECT_FALSE(Started());
    controller.reset();
  }
}

// However a connection ends, the port gets back the terminal settings it had before.
TEST_F(SessionControllerTest, EveryConnectionThatEndsGivesThePortItsSettingsBack) {
  struct Case {
    const char* end;
    std::function<std::string(const std::string&)> answer;
    std::function<void()> finish;
  } cases[] = {
      {"disconnected by the user", PhoneAnswer,
       [this] {
         ASSERT_TRUE(ReachesState(LinkState::kPaused));
         controller->ToggleConnection("");
         ASSERT_TRUE(ReachesState(LinkState::kDisconnected));
       }},
      {"the script did not start", BareConsoleAnswer,
       [this] {
         ASSERT_TRUE(
             Eventually([&] { return Status().reason == LinkReason::kScriptFailed; }, 30000));
       }},
      {"the program shut down", PhoneAnswer,
       [this] {
         ASSERT_TRUE(ReachesState(LinkState::kPaused));
         controller.reset();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.end);
    ScriptedConsole console(c.answer);
    console.SetSettings(ForeignSettings(console.Settings()));
    const termios before = console.Settings();
    SetPorts({console.Path()});
    Start();
    c.finish();
    controller.reset();
    EXPECT_TRUE(SameSettings(console.Settings(), before));
  }
}

TEST_F(SessionControllerTest, TheSearchTellsThePortsItSearchesAndWhenThereAreNone) {
  Start();
  ASSERT_TRUE(Eventually([&] { return diag.Count("no ports found") == 1; }));
  ScriptedConsole a, b;
  SetPorts({a.Path(), b.Path()});
  EXPECT_TRUE(
      Eventually([&] { return diag.Count("ports searched: " + a.Path() + ", " + b.Path()) == 1; }));
  ASSERT_TRUE(SearchRoundsPass(3));
  EXPECT_EQ(diag.Count("no ports found"), 1) << "told once, not at every round";
  EXPECT_EQ(diag.Count("ports searched: "), 1);
}

}  // namespace
}  // namespace quorvex
