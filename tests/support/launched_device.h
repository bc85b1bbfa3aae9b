// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A device emulator for tests that runs as a Python launcher: started with `--link` in a fresh
// temporary folder or at a link of the test's choosing (and --exit-with-parent), ready once it
// prints the link's path, reached
// through its control channel LINK.control (one command a line, one reply line each), and
// stopped by its process id. The launcher's path comes from an environment variable that the
// test's CMake entry sets.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/spawn_arguments.h"

class LaunchedDevice {
 public:
  LaunchedDevice() = default;
  LaunchedDevice(const LaunchedDevice&) = delete;
  LaunchedDevice& operator=(const LaunchedDevice&) = delete;
  ~LaunchedDevice() { Stop(); }

  // Starts the launcher named by `launcher_variable` with `arguments`; false when it did not
  // come up. The port is published at `link_path` when one is given (its folder is the
  // caller's), else as `name` in a fresh folder of its own.
  bool Start(const char* launcher_variable, const std::string& name,
             const std::vector<std::string>& arguments, const std::string& link_path = {}) {
    const char* launcher = getenv(launcher_variable);
    if (launcher == nullptr) return false;
    std::string link = link_path;
    if (link.empty()) {
      std::string folder = "/tmp/quorvex-" + name + "-XXXXXX";
      if (mkdtemp(folder.data()) == nullptr) return false;
      dir_ = folder;
      link = dir_ + "/" + name;
    }
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    std::vector<std::string> words = {"python3", launcher, "--link", link, "--exit-with-parent"};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv = quorvex::ArgvOf(words);
    const int spawned = posix_spawnp(&pid_, "python3", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (spawned != 0) {
      pid_ = -1;
      close(out[0]);
      return false;
    }
    const std::string printed = ReadLine(out[0], 60000);
    close(out[0]);
    if (printed != link) return false;
    link_ = link;
    return true;
  }

  // Ends the launcher at once, with no chance to clean up: its link is left behind, dangling.
  // It is first pointed at a name beside it that nothing creates: left at its pty, it would lead
  // a program that still searches it to whatever opens a pty of that number next, another
  // test's device.
  void Kill() {
    if (pid_ <= 0) return;
    if (!link_.empty()) {
      const std::string turning = link_ + ".dead";
      unlink(turning.c_str());
      if (symlink((link_ + ".gone").c_str(), turning.c_str()) == 0) {
        rename(turning.c_str(), link_.c_str());
      }
    }
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

  pid_t pid() const { return pid_; }

  void Stop() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      for (int i = 0; i < 500 && waitpid(pid_, nullptr, WNOHANG) == 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      if (kill(pid_, 0) == 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
      }
      pid_ = -1;
    }
    if (!dir_.empty()) {
      std::error_code ignored;
      std::filesystem::remove_all(dir_, ignored);
      dir_.clear();
    }
  }

  // The path of the port (a symlink to the pty slave that the program opens).
  const std::string& Link() const { return link_; }

  // One control command; returns its reply line ("" when the channel did not answer).
  std::string Control(const std::string& command) const {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return "";
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = link_ + ".control";
    std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
    std::string reply;
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0) {
      const std::string line = command + "\n";
      if (write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size())) {
        reply = ReadLine(fd, 10000);
      }
    }
    close(fd);
    return reply;
  }

  // The whole of the file LINK + `suffix` (a log), empty when there is none.
  std::string ReadBeside(const std::string& suffix) const {
    std::ifstream file(link_ + suffix, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
  }

 private:
  static std::string ReadLine(int fd, int timeout_ms) {
    std::string line;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (std::chrono::steady_clock::now() < deadline) {
      pollfd entry{fd, POLLIN, 0};
      if (poll(&entry, 1, 100) <= 0) continue;
      char c;
      if (read(fd, &c, 1) != 1) break;
      if (c == '\n') return line;
      line.push_back(c);
    }
    return line;
  }

  pid_t pid_ = -1;
  std::string dir_;
  std::string link_;
};
