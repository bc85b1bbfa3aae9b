// SPDX-License-Identifier: GPL-3.0-or-later
// The real program under a private X server when its phone dies and comes back on the same
// link: the connection ends, the search finds the new phone, uploads its script and waits
// paused, and the PC pause key resumes it; the program holds as many descriptors and threads
// as before the loss. The window's state is read from the program's diagnostics (--verbose)
// and from the phone's screen, which shows PAUSE while the window shows "Paused!".

#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/emulated_phone.h"
#include "support/running_program.h"
#include "support/temp_dir.h"
#include "support/wait_for.h"
#include "support/xvfb.h"

// Xlib's macros must come after every C++ header that uses those words.
#include <X11/keysym.h>

#include "support/x_keyboard.h"

namespace quorvex {

namespace {

// Entries of a /proc folder of the process, less "." and "..".
int ProcEntries(pid_t pid, const char* what) {
  const std::string path = "/proc/" + std::to_string(pid) + "/" + what;
  int count = 0;
  for (const auto& entry : std::filesystem::directory_iterator(path)) {
    (void)entry;
    ++count;
  }
  return count;
}

struct Holdings {
  int fds = 0;
  int threads = 0;
  bool operator==(const Holdings& o) const { return fds == o.fds && threads == o.threads; }
};

Holdings HoldingsOf(pid_t pid) {
  return {ProcEntries(pid, "fd"), ProcEntries(pid, "task")};
}

// Qt's global thread pool keeps the threads of its start-up work (each with a descriptor of its
// own) until 30 s after their last task. The counts compare once they have ended, so that what
// is compared is what the program itself holds.
bool PoolThreadsEnded(pid_t pid) {
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  for (const auto& task : std::filesystem::directory_iterator(tasks)) {
    std::ifstream comm(task.path() / "comm");
    std::string name;
    std::getline(comm, name);
    if (name == "Thread (pooled)") return false;
  }
  return true;
}

class ReconnectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!xvfb_.ok()) GTEST_SKIP() << "no Xvfb here";
    display_ = XOpenDisplay(xvfb_.display().c_str());
    ASSERT_NE(display_, nullptr);
    link_ = dir_.File("phone");
    ASSERT_TRUE(phone_.Start(40, link_)) << "the emulated phone did not start";
    std::filesystem::create_directory(dir_.File("modes"));
    std::ofstream(dir_.File("conf.ini"))
        << "[Main]\r\nports=" << link_ << "\r\nmode=0\r\nsound=0\r\n";
  }

  void TearDown() override {
    if (display_) XCloseDisplay(display_);
  }

  bool StartProgram() {
    return program_.Start(
        QUORVEX_EXE,
        {"--verbose", "--config", dir_.File("conf.ini"), "--modes", dir_.File("modes")},
        xvfb_.display(), dir_.path.string());
  }

  bool ScreenShows(const EmulatedPhone& phone, const std::string& text, int ms) {
    return WaitFor(ms, [&] { return phone.Control("screen").find(text) != std::string::npos; });
  }

  // "Paused!": the script started (the diagnostic) and the phone waits paused.
  void ExpectPausedAfterUpload(const EmulatedPhone& phone, int uploads) {
    ASSERT_TRUE(WaitFor(kPatientMs, [&] {
      return program_.StderrCount("script started on " + link_) == uploads;
    })) << program_.Stderr();
    ASSERT_TRUE(ScreenShows(phone, "PAUSE", kPatientMs)) << phone.Control("screen");
  }

  // P resumes ("Running..."): the phone leaves PAUSE and its tilt moves the pointer.
  void ExpectPKeyResumesAndTheTiltMoves(const EmulatedPhone& phone) {
    WarpPointer(display_, 640, 512);
    HitKey(display_, XK_p);
    ASSERT_TRUE(WaitFor(kPatientMs, [&] {
      return phone.Control("screen").find("PAUSE") == std::string::npos;
    })) << phone.Control("screen");
    phone.Control("tilt 0 -70 0");
    EXPECT_TRUE(WaitFor(kPatientMs, [&] { return PointerX(display_) > 900; }))
        << PointerX(display_);
  }

  Xvfb xvfb_{1280, 1024};
  Display* display_ = nullptr;
  TempDir dir_;
  std::string link_;
  EmulatedPhone phone_;
  RunningProgram program_;
};

TEST_F(ReconnectTest, PhoneThatDiesAndComesBackOnTheSameLinkIsUploadedAgainAndResumes) {
  ASSERT_TRUE(StartProgram());
  ASSERT_NO_FATAL_FAILURE(ExpectPausedAfterUpload(phone_, 1));
  ASSERT_NO_FATAL_FAILURE(ExpectPKeyResumesAndTheTiltMoves(phone_));
  ASSERT_TRUE(WaitFor(60000, [&] { return PoolThreadsEnded(program_.pid()); }));
  const Holdings before = HoldingsOf(program_.pid());

  phone_.Kill();
  // The status leaves "Running...": the connection ends and the search resumes.
  EXPECT_TRUE(WaitFor(kPatientMs, [&] {
    return program_.StderrCount("connection to " + link_ + " ended") == 1;
  })) << program_.Stderr();

  EmulatedPhone comeback;
  ASSERT_TRUE(comeback.Start(40, link_)) << "the second phone did not start";
  ASSERT_NO_FATAL_FAILURE(ExpectPausedAfterUpload(comeback, 2));
  EXPECT_NE(comeback.InputLog().find("def start():"), std::string::npos)
      << "the script was not uploaded to the phone that came back";
  ASSERT_NO_FATAL_FAILURE(ExpectPKeyResumesAndTheTiltMoves(comeback));

  // Whatever the lost connection held was let go; a moment's extra (a port being tried) is not.
  // Qt's pooled worker threads that the window's updates may have started end by themselves.
  ASSERT_TRUE(WaitFor(60000, [&] { return PoolThreadsEnded(program_.pid()); }));
  Holdings after;
  EXPECT_TRUE(WaitFor(kPatientMs, [&] { return (after = HoldingsOf(program_.pid())) == before; }))
      << "descriptors " << before.fds << " -> " << after.fds << ", threads " << before.threads
      << " -> " << after.threads;

  program_.Signal(SIGTERM);
  int status = 0;
  ASSERT_TRUE(program_.Ended(kPatientMs, &status));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_TRUE(ScreenShows(comeback, "STOP", kPatientMs)) << comeback.Control("screen");
}

}  // namespace

}  // namespace quorvex
