// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The real program under a private X server on one emulated device, its window's texts read
// through the accessibility bus, the X server's input through RECORD. Every wait is for a
// condition, with limits meant for a loaded machine.

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "e2e/e2e_device.h"
#include "support/accessible_texts.h"
#include "support/running_program.h"
#include "support/temp_dir.h"
#include "support/wait_for.h"
#include "support/xvfb.h"

// Xlib's macros must come after every C++ header that uses those words.
#include <X11/keysym.h>

#include "support/x_fake_input_watch.h"
#include "support/x_keyboard.h"

namespace quorvex {

class ProgramOnDeviceTest : public ::testing::Test {
 protected:
  // `device` is started for the test; nullptr skips nothing and fails.
  void StartDevice(std::unique_ptr<E2eDevice> device) {
    device_ = std::move(device);
    ASSERT_NE(device_, nullptr);
    if (!xvfb_.ok()) GTEST_SKIP() << "no Xvfb here";
    ASSERT_TRUE(texts_.ok()) << "no session bus (dbus-daemon)";
    for (const auto& [name, value] : texts_.Environment()) setenv(name.c_str(), value.c_str(), 1);
    display_ = XOpenDisplay(xvfb_.display().c_str());
    ASSERT_NE(display_, nullptr);
    ASSERT_TRUE(watch_.ok()) << "no RECORD extension";
    ASSERT_TRUE(device_->Start()) << "the emulated device did not start";
    std::filesystem::create_directory(dir_.File("modes"));
  }

  void TearDown() override {
    if (display_) XCloseDisplay(display_);
  }

  // conf.ini lists `port` (the device's link unless told) with the extra `lines`.
  void WriteConf(const std::string& lines, std::string port = {}) {
    if (port.empty()) port = device_->Link();
    std::ofstream(dir_.File("conf.ini")) << "[Main]\r\nports=" << port << "\r\nsound=0\r\n"
                                         << lines;
  }

  void StartProgram(std::vector<std::string> arguments = {}) {
    std::vector<std::string> words = {"--verbose", "--config", dir_.File("conf.ini"), "--modes",
                                      dir_.File("modes")};
    words.insert(words.end(), arguments.begin(), arguments.end());
    ASSERT_TRUE(program_.Start(QUORVEX_EXE, words, xvfb_.display(), dir_.path.string()));
  }

  bool StatusShows(const std::string& text, int ms = kPatientMs) {
    return WaitFor(ms, [&] { return texts_.Shows(text); });
  }

  std::string Seen() {
    std::string all = "\nwindow: ";
    for (const std::string& t : texts_.Texts()) all += "[" + t + "] ";
    return all + "\n" + device_->Describe() + "\nstderr:\n" + program_.Stderr();
  }

  // The script started and the session waits paused, in the window and on the device.
  void ExpectPaused() {
    ASSERT_TRUE(WaitFor(2 * kPatientMs, [&] {
      return program_.StderrCount("script started on " + device_->Link()) == 1;
    })) << Seen();
    EXPECT_TRUE(device_->ShowsPaused(kPatientMs)) << Seen();
    EXPECT_TRUE(StatusShows("Paused!")) << Seen();
  }

  // The PC pause key resumes: "Running..." in the window and on the device; a key pressed on
  // the device before the program heard of the resume would be no rule's.
  void ResumeWithP() {
    HitKey(display_, XK_p);
    ASSERT_TRUE(device_->ShowsRunning(kPatientMs)) << Seen();
    ASSERT_TRUE(StatusShows("Running...")) << Seen();
  }

  // Ended by itself with status 0, the device's script stopped.
  void ExpectStopped() {
    int status = 0;
    ASSERT_TRUE(program_.Ended(kPatientMs, &status)) << "the program did not end" << Seen();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(device_->WrongAfterStop(), "");
  }

  Xvfb xvfb_{1280, 1024};
  Display* display_ = nullptr;
  XFakeInputWatch watch_{xvfb_.display()};
  TempDir dir_;
  AccessibleTexts texts_{dir_.File("bus")};
  std::unique_ptr<E2eDevice> device_;
  RunningProgram program_;
};

}  // namespace quorvex
