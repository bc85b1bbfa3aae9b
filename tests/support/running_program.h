// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The real program for an end-to-end test: started with its arguments on a given X display, in
// a working folder of the test's, its stderr kept in a file the test reads, and stopped by its
// process id (SIGKILL at the end if the test did not end it itself). HOME and the XDG folders
// point into the working folder, so that nothing of the machine's user is read or written.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/emulator.h"
#include "support/spawn_arguments.h"

namespace quorvex {

class RunningProgram {
 public:
  RunningProgram() = default;
  RunningProgram(const RunningProgram&) = delete;
  RunningProgram& operator=(const RunningProgram&) = delete;
  ~RunningProgram() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }

  // False when it could not be started. `before`: a command that runs the program, such as
  // setpriv giving it another user.
  bool Start(const std::string& exe, const std::vector<std::string>& arguments,
             const std::string& display, const std::string& folder,
             const std::vector<std::string>& before = {}) {
    stderr_path_ = folder + "/stderr.log";
    std::vector<std::string> env_words = EnvironmentWith(
        {"DISPLAY=" + display, "QT_QPA_PLATFORM=xcb", "HOME=" + folder,
         "XDG_CONFIG_HOME=" + folder + "/config", "XDG_DATA_HOME=" + folder + "/data"});
    std::vector<std::string> words = before;
    const std::vector<std::string> program = ProgramWords(exe);
    words.insert(words.end(), program.begin(), program.end());
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv = ArgvOf(words);
    std::vector<char*> envp = ArgvOf(env_words);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, stderr_path_.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const bool spawned =
        posix_spawn(&pid_, words[0].c_str(), &actions, nullptr, argv.data(), envp.data()) == 0;
    posix_spawn_file_actions_destroy(&actions);
    if (!spawned) pid_ = -1;
    return spawned;
  }

  pid_t pid() const { return pid_; }

  void Signal(int signal_number) const {
    if (pid_ > 0) kill(pid_, signal_number);
  }

  // Whether the program ended within `ms`; its wait status in `status`.
  bool Ended(int ms, int* status) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (pid_ > 0) {
      if (waitpid(pid_, status, WNOHANG) == pid_) {
        pid_ = -1;
        return true;
      }
      if (std::chrono::steady_clock::now() >= end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }

  // What the program wrote to stderr so far.
  std::string Stderr() const {
    std::ifstream file(stderr_path_);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
  }

  // How many times `text` occurs in its stderr so far.
  int StderrCount(const std::string& text) const {
    const std::string all = Stderr();
    int count = 0;
    for (size_t at = all.find(text); at != std::string::npos; at = all.find(text, at + 1)) {
      ++count;
    }
    return count;
  }

 private:
  pid_t pid_ = -1;
  std::string stderr_path_;
};

}  // namespace quorvex
