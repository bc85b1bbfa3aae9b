// SPDX-License-Identifier: GPL-3.0-or-later
// The real program's start, on its own X server with a mode folder of 10,000 mode files: conf.ini
// is opened once until the window stands and the search has listed the ports; a SIGTERM, SIGINT
// or SIGHUP before the window stands ends it at once with 128 + the signal and leaves every file
// as it was, and one after it closes the window as its close button does, saving the settings.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/akcja.h"
#include "modes/mode_file.h"
#include "support/patience.h"
#include "support/running_program.h"
#include "support/temp_dir.h"
#include "support/wait_for.h"
#include "support/xvfb.h"

// Xlib's macros must come after every C++ header that uses those words.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

using namespace quorvex;

namespace {

namespace fs = std::filesystem;

constexpr int kModeFiles = 10000;

std::string ReadBytes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), {});
}

// What a folder holds: each entry's name with its inode, size and modification time, so that a
// file written in place or replaced by a rename shows.
using FolderState = std::map<std::string, std::vector<int64_t>>;

FolderState StateOf(const std::string& dir) {
  FolderState state;
  for (const auto& entry : fs::directory_iterator(dir)) {
    struct stat st {};
    lstat(entry.path().c_str(), &st);
    state[entry.path().filename().string()] = {int64_t(st.st_ino), int64_t(st.st_size),
                                               int64_t(st.st_mtim.tv_sec),
                                               int64_t(st.st_mtim.tv_nsec)};
  }
  return state;
}

// Whether a top-level window whose caption starts with "Quorvex" is shown.
bool WindowShown(Display* display) {
  Window root, parent, *children = nullptr;
  unsigned count = 0;
  bool shown = false;
  XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count);
  for (unsigned i = 0; i < count && !shown; ++i) {
    XTextProperty name;
    if (!XGetWMName(display, children[i], &name) || !name.value) continue;
    const std::string caption(reinterpret_cast<char*>(name.value));
    XFree(name.value);
    XWindowAttributes attributes;
    shown = caption.rfind("Quorvex", 0) == 0 &&
            XGetWindowAttributes(display, children[i], &attributes) &&
            attributes.map_state == IsViewable;
  }
  if (children) XFree(children);
  return shown;
}

// The files opened in a folder, by name, as inotify tells them. Their closes are watched too:
// inotify folds an event into the one before it when both are alike and unread.
class OpenWatch {
 public:
  explicit OpenWatch(const std::string& dir) {
    fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ >= 0) inotify_add_watch(fd_, dir.c_str(), IN_OPEN | IN_CLOSE);
  }
  ~OpenWatch() {
    if (fd_ >= 0) close(fd_);
  }
  bool ok() const { return fd_ >= 0; }

  // How often `name` was opened so far.
  int Opens(const std::string& name) {
    Take();
    return int(std::count(opened_.begin(), opened_.end(), name));
  }
  // Whether any file (no folder) ending in `suffix` was opened so far.
  bool AnyOpened(const std::string& suffix) {
    Take();
    return std::any_of(opened_.begin(), opened_.end(),
                       [&](const std::string& n) { return n.ends_with(suffix); });
  }

 private:
  void Take() {
    alignas(inotify_event) char buffer[64 * 1024];
    for (;;) {
      const ssize_t n = read(fd_, buffer, sizeof buffer);
      if (n <= 0) return;
      for (ssize_t at = 0; at < n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        if (event->len > 0 && (event->mask & IN_OPEN) && !(event->mask & IN_ISDIR)) {
          opened_.emplace_back(event->name);
        }
        at += ssize_t(sizeof(inotify_event) + event->len);
      }
    }
  }

  int fd_ = -1;
  std::vector<std::string> opened_;
};

class ProgramStartTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    xvfb_ = new Xvfb();
    folder_ = new TempDir();
    fs::create_directories(folder_->File("modes"));
    Akcja rule;
    const std::string text = ModeFileText({&rule});
    for (int i = 0; i < kModeFiles; ++i) {
      std::ofstream(folder_->File("modes/mode " + std::to_string(i) + ".ini"), std::ios::binary)
          << text;
    }
  }
  static void TearDownTestSuite() {
    delete folder_;
    delete xvfb_;
  }

  void SetUp() override {
    if (!xvfb_->ok()) GTEST_SKIP() << "Xvfb cannot start here";
    display_ = XOpenDisplay(xvfb_->display().c_str());
    ASSERT_NE(display_, nullptr);
    fs::create_directories(work_.File("config"));
    conf_ = work_.File("config/conf.ini");
    std::ofstream(conf_, std::ios::binary)
        << "[Main]\r\nsound=0\r\nmode=2\r\nports=" << work_.File("no-port-*") << "\r\n";
  }
  void TearDown() override {
    if (display_) XCloseDisplay(display_);
  }

  bool Start(RunningProgram& program) {
    return program.Start(QUORVEX_EXE,
                         {"--verbose", "--config", conf_, "--modes", folder_->File("modes")},
                         xvfb_->display(), work_.path.string());
  }

  static inline Xvfb* xvfb_ = nullptr;
  static inline TempDir* folder_ = nullptr;
  TempDir work_;
  std::string conf_;
  Display* display_ = nullptr;
};

TEST_F(ProgramStartTest, ConfIniIsOpenedOnceUntilTheWindowStandsAndThePortsAreSearched) {
  OpenWatch watch(work_.File("config"));
  ASSERT_TRUE(watch.ok());
  RunningProgram program;
  ASSERT_TRUE(Start(program));
  ASSERT_TRUE(WaitFor(kPatientMs, [&] {
    return WindowShown(display_) &&
           program.StderrCount("no ports found") + program.StderrCount("ports searched") > 0;
  })) << program.Stderr();
  EXPECT_EQ(watch.Opens("conf.ini"), 1) << program.Stderr();
  program.Signal(SIGTERM);
  int status = 0;
  ASSERT_TRUE(program.Ended(kPatientMs, &status));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << program.Stderr();
}

// Each signal at each point of the start: at once (perhaps before main, where the system's
// default action ends the program with the same status for a shell), after the settings line,
// while the mode files are read, and once the window stands.
TEST_F(ProgramStartTest, ASignalBeforeTheWindowStandsEndsTheProgramAtOnceAndWritesNothing) {
  enum class Point { kAtOnce, kAfterSettingsLine, kWhileModesAreRead, kWindowShown };
  const struct {
    const char* name;
    Point point;
  } points[] = {
      {"at once", Point::kAtOnce},
      {"after the settings line", Point::kAfterSettingsLine},
      {"while the mode files are read", Point::kWhileModesAreRead},
      {"once the window stands", Point::kWindowShown},
  };
  const std::string modes = folder_->File("modes");
  const FolderState modes_before = StateOf(modes);
  ASSERT_EQ(modes_before.size(), size_t(kModeFiles));
  for (const int signal_number : {SIGTERM, SIGINT, SIGHUP}) {
    for (const auto& p : points) {
      SCOPED_TRACE(std::string(strsignal(signal_number)) + ", " + p.name);
      const std::string conf_before = ReadBytes(conf_);
      const FolderState config_before = StateOf(work_.File("config"));
      OpenWatch mode_reads(modes);
      RunningProgram program;
      ASSERT_TRUE(Start(program));
      bool reached = true;
      switch (p.point) {
        case Point::kAtOnce:
          break;
        case Point::kAfterSettingsLine:
          reached = WaitFor(kPatientMs, [&] { return program.StderrCount("settings: ") > 0; });
          break;
        case Point::kWhileModesAreRead:
          reached = WaitFor(kPatientMs, [&] { return mode_reads.AnyOpened(".ini"); });
          break;
        case Point::kWindowShown:
          reached = WaitFor(kPatientMs, [&] { return WindowShown(display_); });
          break;
      }
      ASSERT_TRUE(reached) << program.Stderr();
      program.Signal(signal_number);
      int status = 0;
      ASSERT_TRUE(program.Ended(kPatientMs, &status)) << "it did not end";
      if (p.point == Point::kWindowShown) {
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << program.Stderr();
        EXPECT_NE(ReadBytes(conf_).find("window_size="), std::string::npos)
            << "the settings were not saved";
      } else {
        const bool by_exit = WIFEXITED(status) && WEXITSTATUS(status) == 128 + signal_number;
        const bool before_main =
            p.point == Point::kAtOnce && WIFSIGNALED(status) && WTERMSIG(status) == signal_number;
        EXPECT_TRUE(by_exit || before_main) << status << program.Stderr();
        EXPECT_EQ(ReadBytes(conf_), conf_before) << "conf.ini was written";
        EXPECT_EQ(StateOf(work_.File("config")), config_before) << "its folder changed";
      }
      EXPECT_TRUE(StateOf(modes) == modes_before) << "the mode folder changed";
    }
  }
}

}  // namespace
