// SPDX-License-Identifier: GPL-3.0-or-later
// The real program under a private X server with a plain-stream device (a Python writer that
// prints the wire format by itself behind a pty): found with no setting, nothing typed to it,
// paused by the PC alone ("Paused!" and "Running..." on the pause key P); a tilt moves the pointer
// in Mouse mode, a key from the device holds W in LFS mouse mode and fires a user mode's rule,
// and closing the window or SIGTERM ends the program. The window's texts are read through the
// accessibility bus.
//
// One more case measures, and asserts nothing of speed: the time from the port appearing to
// "Paused!", and the samples a second that reach the pointer.

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "core/akcja.h"
#include "core/vocabularies.h"
#include "modes/mode_file.h"
#include "quorvex_version.h"
#include "support/accessible_texts.h"
#include "support/plain_stream_device.h"
#include "support/running_program.h"
#include "support/temp_dir.h"
#include "support/wait_for.h"
#include "support/xvfb.h"

// Xlib's macros must come after every C++ header that uses those words.
#include <X11/keysym.h>

#include "support/vocabulary_index.h"
#include "support/x_fake_input_watch.h"
#include "support/x_keyboard.h"
#include "support/x_window.h"

namespace quorvex {

namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

class StreamE2eTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!xvfb_.ok()) GTEST_SKIP() << "no Xvfb here";
    ASSERT_TRUE(texts_.ok()) << "no session bus (dbus-daemon)";
    for (const auto& [name, value] : texts_.Environment()) setenv(name.c_str(), value.c_str(), 1);
    display_ = XOpenDisplay(xvfb_.display().c_str());
    ASSERT_NE(display_, nullptr);
    ASSERT_TRUE(watch_.ok()) << "no RECORD extension";
    ASSERT_TRUE(device_.Start()) << "the plain-stream device did not start";
    std::filesystem::create_directory(dir_.File("modes"));
  }

  void TearDown() override {
    if (display_) XCloseDisplay(display_);
  }

  // conf.ini lists `port` (the device's link unless told); no device setting.
  void WriteConf(std::string port = {}) {
    if (port.empty()) port = device_.Link();
    std::ofstream(dir_.File("conf.ini")) << "[Main]\r\nports=" << port << "\r\nsound=0\r\n";
  }

  void StartProgram(std::vector<std::string> arguments = {}) {
    std::vector<std::string> words = {"--verbose", "--config", dir_.File("conf.ini"), "--modes",
                                      dir_.File("modes")};
    words.insert(words.end(), arguments.begin(), arguments.end());
    ASSERT_TRUE(program_.Start(QUORVEX_EXE, words, xvfb_.display(), dir_.path.string()));
  }

  bool StatusShows(const std::string& text, int ms) {
    return WaitFor(ms, [&] { return texts_.Shows(text); });
  }
  std::string Seen() {
    std::string all = "\nwindow: ";
    for (const std::string& t : texts_.Texts()) all += "[" + t + "] ";
    return all + "\nstderr:\n" + program_.Stderr();
  }

  // Nothing but carriage returns went to the device: no script, no command.
  bool NothingTyped() {
    const std::string in = device_.InputLog();
    return std::all_of(in.begin(), in.end(), [](char c) { return c == '\r'; });
  }

  // Connected as a plain stream and waiting paused.
  void ExpectPaused() {
    ASSERT_TRUE(WaitFor(30000, [&] {
      return program_.StderrCount("script started on " + device_.Link()) == 1;
    })) << Seen();
    EXPECT_EQ(program_.StderrCount("connected to " + device_.Link() + " as stream"), 1) << Seen();
    EXPECT_TRUE(StatusShows("Paused!", 5000)) << Seen();
  }

  void ResumeWithP() {
    HitKey(display_, XK_p);
    ASSERT_TRUE(StatusShows("Running...", 5000)) << Seen();
  }

  void ExpectEnded() {
    int status = 0;
    ASSERT_TRUE(program_.Ended(10000, &status)) << "the program did not end" << Seen();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_TRUE(NothingTyped()) << device_.InputLog();
  }

  Xvfb xvfb_{1280, 1024};
  Display* display_ = nullptr;
  XFakeInputWatch watch_{xvfb_.display()};
  TempDir dir_;
  AccessibleTexts texts_{dir_.File("bus")};
  PlainStreamDevice device_;
  RunningProgram program_;
};

TEST_F(StreamE2eTest, FoundWithNoSettingPausedByThePcAloneAndTheTiltMovesThePointer) {
  WriteConf();
  WarpPointer(display_, 640, 512);
  StartProgram();
  ExpectPaused();
  EXPECT_TRUE(NothingTyped()) << device_.InputLog();

  ResumeWithP();
  // In the phone's units: y = -70 aims at the right edge, y = 70 at the left.
  ASSERT_TRUE(device_.SetTilt(0, -70, 0));
  EXPECT_TRUE(WaitFor(15000, [&] { return PointerX(display_) > 1000; })) << PointerX(display_);
  ASSERT_TRUE(device_.SetTilt(0, 70, 0));
  EXPECT_TRUE(WaitFor(15000, [&] { return PointerX(display_) < 300; })) << PointerX(display_);

  // The pause is the PC's: the device is told nothing.
  HitKey(display_, XK_p);
  EXPECT_TRUE(StatusShows("Paused!", 5000)) << Seen();
  EXPECT_TRUE(NothingTyped()) << device_.InputLog();
  ResumeWithP();

  const Window window = TopLevelWindow(display_, std::string("Quorvex  ") + kVersion);
  ASSERT_NE(window, 0u);
  CloseLikeAWindowManager(display_, window);
  ExpectEnded();
}

TEST_F(StreamE2eTest, LfsMouseModeHoldsWWhileTheDevicesKeyOneIsHeld) {
  WriteConf();
  StartProgram({"--mode", "LFS mouse"});
  ExpectPaused();
  ResumeWithP();

  ASSERT_TRUE(device_.Press(49));
  EXPECT_TRUE(WaitFor(5000, [&] { return KeyDown(display_, XK_w); })) << Seen();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_TRUE(KeyDown(display_, XK_w)) << "W was let go while '1' is still held";
  ASSERT_TRUE(device_.Release(49));
  EXPECT_TRUE(WaitFor(5000, [&] { return !KeyDown(display_, XK_w); }));

  program_.Signal(SIGTERM);
  ExpectEnded();
}

TEST_F(StreamE2eTest, UserModeRuleFiresFromTheDevicesKey) {
  // "3 down -> hit X".
  Akcja hit;
  hit.action = int8_t(ActionIndex("Key3"));
  hit.action_key = ActionCode(hit.action);
  hit.action_updown = -1;
  hit.reaction = int8_t(ReactionIndex("KeyHit"));
  hit.reaction_key = 'X';
  ASSERT_TRUE(SaveModeFile(dir_.File("modes/Hit.ini"), {&hit}));
  WriteConf();
  StartProgram({"--mode", "Hit"});
  ExpectPaused();
  ResumeWithP();

  const int x = XKeysymToKeycode(display_, XK_x);
  ASSERT_TRUE(device_.Press(51));
  EXPECT_TRUE(WaitFor(5000, [&] { return watch_.Count(KeyPress, x) > 0; }))
      << "'3' did not hit X" << Seen();
  ASSERT_TRUE(device_.Release(51));
  EXPECT_TRUE(WaitFor(5000, [&] { return watch_.Count(KeyRelease, x) > 0; }));

  program_.Signal(SIGTERM);
  ExpectEnded();
}

// Not a check of speed: prints the figures for the record.
TEST_F(StreamE2eTest, MeasuresPlugInToPausedAndTheSampleRate) {
  const std::string port = dir_.File("port");
  WriteConf(port);
  StartProgram();
  ASSERT_TRUE(WaitFor(10000, [&] { return texts_.Shows("Searching device..."); })) << Seen();
  const auto plugged = Clock::now();
  std::filesystem::create_symlink(device_.Link(), port);
  ASSERT_TRUE(StatusShows("Paused!", 30000)) << Seen();
  const double to_paused = SecondsSince(plugged);

  WarpPointer(display_, 640, 512);
  HitKey(display_, XK_p);
  ASSERT_TRUE(StatusShows("Running...", 5000)) << Seen();
  // Round and round, so that every sample moves the pointer.
  ASSERT_EQ(device_.Control("circle 100 2000"), "ok");
  std::this_thread::sleep_for(std::chrono::seconds(2));
  const int before = watch_.Count(MotionNotify);
  const auto start = Clock::now();
  std::this_thread::sleep_for(std::chrono::seconds(5));
  const double rate = (watch_.Count(MotionNotify) - before) / SecondsSince(start);
  const std::string readout = texts_.Find("samples/s");
  std::printf(
      "plain stream: port appeared -> \"Paused!\" %.2f s; pointer moves %.1f a second; "
      "readout \"%s\"\n",
      to_paused, rate, readout.c_str());
  RecordProperty("plug_in_to_paused_s", std::to_string(to_paused));
  RecordProperty("pointer_moves_per_s", std::to_string(rate));
  RecordProperty("readout", readout);
  EXPECT_GT(rate, 0) << Seen();

  program_.Signal(SIGTERM);
  ExpectEnded();
}

}  // namespace

}  // namespace quorvex
