// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A private X server for a test: Xvfb on a display number it picks itself (-displayfd, so two
// tests starting at once never meet on one number), stopped by its process id at the end.
// ok() is false when Xvfb could not start; tests then skip.

#include <X11/Xlib.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/spawn_arguments.h"

namespace quorvex {

class Xvfb {
 public:
  // `extra` goes to Xvfb after the screen, for example {"-extension", "XTEST"}.
  explicit Xvfb(int width = 1280, int height = 1024, const std::vector<std::string>& extra = {}) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return;
    const int child_fd = std::max(fds[0], fds[1]) + 1;  // never the pipe's own numbers
    const std::string fd_arg = std::to_string(child_fd);
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    std::vector<std::string> words = {"Xvfb", "-displayfd", fd_arg, "-screen", "0",
                                      screen, "-nolisten",  "tcp",  "-noreset"};
    words.insert(words.end(), extra.begin(), extra.end());
    std::vector<char*> argv = ArgvOf(words);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], child_fd);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const bool spawned = posix_spawnp(&pid_, "Xvfb", &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (!spawned) {
      pid_ = -1;
      close(fds[0]);
      return;
    }
    const std::string number = ReadLine(fds[0], 15000);
    close(fds[0]);
    if (number.empty()) return;
    display_ = ":" + number;
    ok_ = WaitUntilOpen(5000);
  }

  ~Xvfb() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    int status;
    waitpid(pid_, &status, 0);
  }

  Xvfb(const Xvfb&) = delete;
  Xvfb& operator=(const Xvfb&) = delete;

  bool ok() const { return ok_; }
  // ":N", for XOpenDisplay and $DISPLAY.
  const std::string& display() const { return display_; }
  pid_t pid() const { return pid_; }

 private:
  // The display number Xvfb writes once it accepts connections; empty when it fails first.
  static std::string ReadLine(int fd, int timeout_ms) {
    std::string line;
    for (;;) {
      pollfd p{fd, POLLIN, 0};
      if (poll(&p, 1, timeout_ms) <= 0) return {};
      char c;
      if (read(fd, &c, 1) != 1) return {};
      if (c == '\n') return line;
      line += c;
    }
  }

  bool WaitUntilOpen(int timeout_ms) {
    for (int waited = 0; waited < timeout_ms; waited += 20) {
      if (Display* d = XOpenDisplay(display_.c_str())) {
        XCloseDisplay(d);
        return true;
      }
      usleep(20 * 1000);
    }
    return false;
  }

  pid_t pid_ = -1;
  std::string display_;
  bool ok_ = false;
};

}  // namespace quorvex
