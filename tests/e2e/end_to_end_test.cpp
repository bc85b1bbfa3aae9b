// SPDX-License-Identifier: GPL-3.0-or-later
// The real program as a portable install under a private X server, connected to the emulated
// phone over the real serial link on a pty: it finds the phone, starts its script paused, resumes
// on the PC pause key, moves the real pointer after the phone's tilt (Mouse mode), stops the
// phone's script when it is closed, and keeps its settings beside itself. The scenarios that
// every device runs are in device_e2e_test.
//
// The program's folder is a copy of the binary in a temporary folder, since conf.ini lives
// beside the executable and each run writes its own.

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "quorvex_version.h"
#include "support/emulated_phone.h"
#include "support/emulator.h"
#include "support/spawn_arguments.h"
#include "support/temp_dir.h"
#include "support/wait_for.h"
#include "support/x_keyboard.h"
#include "support/x_window.h"
#include "support/xvfb.h"

// Xlib's macros (None, Bool, Status) must come after every C++ header that uses those words.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace quorvex {

namespace {

class EndToEndTest : public ::testing::Test {
 protected:
  // One X server and one phone for the whole executable: the phone takes seconds to start.
  static void SetUpTestSuite() {
    xvfb_ = new Xvfb(1280, 1024);
    phone_ = new EmulatedPhone;
    phone_ok_ = xvfb_->ok() && phone_->Start(40);
    if (phone_ok_) display_ = XOpenDisplay(xvfb_->display().c_str());
  }
  static void TearDownTestSuite() {
    if (display_) XCloseDisplay(display_);
    delete phone_;
    delete xvfb_;
  }

  void SetUp() override {
    if (!phone_ok_ || !display_) GTEST_SKIP() << "no Xvfb or no emulated phone here";
    phone_->Control("tilt 0 0 0");
  }

  void TearDown() override {
    if (program_ > 0) {
      kill(program_, SIGKILL);
      waitpid(program_, nullptr, 0);
    }
  }

  // Starts the program with the phone's port listed and the given mode selected.
  void StartProgram(int mode) {
    const std::filesystem::path exe = dir_.path / "quorvex";
    std::filesystem::copy_file(QUORVEX_EXE, exe);
    std::ofstream(dir_.File("conf.ini"))
        << "[Main]\r\nports=" << phone_->Link() << "\r\nmode=" << mode << "\r\nsound=0\r\n";
    std::vector<std::string> env_words =
        EnvironmentWith({"DISPLAY=" + xvfb_->display(), "QT_QPA_PLATFORM=xcb"});
    std::vector<char*> envp = ArgvOf(env_words);
    std::vector<std::string> words = ProgramWords(exe.string());
    std::vector<char*> argv = ArgvOf(words);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, dir_.path.c_str());
    ASSERT_EQ(posix_spawn(&program_, words[0].c_str(), &actions, nullptr, argv.data(), envp.data()),
              0);
    posix_spawn_file_actions_destroy(&actions);
  }

  // Whether the program ended within `ms`; its exit status in `status`.
  bool ProgramEnded(int ms, int* status) {
    const bool ended = WaitFor(ms, [&] { return waitpid(program_, status, WNOHANG) == program_; });
    if (ended) program_ = -1;
    return ended;
  }

  std::string Screen() { return phone_->Control("screen"); }

  bool ScreenShows(const std::string& text, int ms) {
    return WaitFor(ms, [&] { return Screen().find(text) != std::string::npos; });
  }

  // Connected, script started, the phone waiting paused; then resumed with P.
  void ConnectAndResume() {
    ASSERT_TRUE(ScreenShows("PAUSE", kPatientMs)) << Screen();
    HitKey(display_, XK_p);
    ASSERT_TRUE(WaitFor(kPatientMs, [&] { return Screen().find("PAUSE") == std::string::npos; }))
        << Screen();
  }

  static inline Xvfb* xvfb_ = nullptr;
  static inline EmulatedPhone* phone_ = nullptr;
  static inline bool phone_ok_ = false;
  static inline Display* display_ = nullptr;
  TempDir dir_;
  pid_t program_ = -1;
};

TEST_F(EndToEndTest, MouseModeFollowsTheTiltAndClosingStopsThePhone) {
  XWarpPointer(display_, None, DefaultRootWindow(display_), 0, 0, 0, 0, 640, 512);
  XFlush(display_);
  StartProgram(0);
  ConnectAndResume();

  // y = -70 aims at the right edge; the filter moves the pointer there over a few seconds.
  phone_->Control("tilt 0 -70 0");
  EXPECT_TRUE(WaitFor(kPatientMs, [&] { return PointerX(display_) > 1000; })) << PointerX(display_);
  // Tilted the other way, it comes back toward the left edge.
  phone_->Control("tilt 0 70 0");
  EXPECT_TRUE(WaitFor(kPatientMs, [&] { return PointerX(display_) < 300; })) << PointerX(display_);

  // The program's top-level window, found by its caption (there is no window manager).
  const Window window = TopLevelWindow(display_, std::string("Quorvex  ") + kVersion);
  ASSERT_NE(window, 0u);
  CloseLikeAWindowManager(display_, window);
  int status = 0;
  ASSERT_TRUE(ProgramEnded(kPatientMs, &status));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_TRUE(ScreenShows("STOP", kPatientMs)) << Screen();
  // Settings were saved beside the program, its other lines kept.
  std::ifstream conf(dir_.File("conf.ini"));
  const std::string text((std::istreambuf_iterator<char>(conf)), {});
  EXPECT_NE(text.find("ports=" + phone_->Link()), std::string::npos) << text;
  EXPECT_NE(text.find("auto_connect=1"), std::string::npos) << text;
}

}  // namespace

}  // namespace quorvex
