#pragma once

// The emulated phone for tests: starts phone/run_phone.py (its path comes from the environment
// variable QUORVEX_PHONE_LAUNCHER, which the test's CMake entry sets) in a fresh temporary
// folder or at a link of the test's choosing, talks to its control channel, reads its console
// logs, and stops it by its process id.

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
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace quorvex {

class EmulatedPhone {
 public:
  EmulatedPhone() = default;
  EmulatedPhone(const EmulatedPhone&) = delete;
  EmulatedPhone& operator=(const EmulatedPhone&) = delete;
  ~EmulatedPhone() { Stop(); }

  // Starts the phone with `rate` samples per second; false when it did not come up. The port is
  // published at `link` when one is given (its folder is the caller's: a phone that comes back
  // on the link of one that died), else in a fresh folder of its own.
  bool Start(double rate = 40, const std::string& link_path = {}) {
    const char* launcher = getenv("QUORVEX_PHONE_LAUNCHER");
    if (launcher == nullptr) return false;
    std::string link = link_path;
    if (link.empty()) {
      char folder[] = "/tmp/quorvex-phone-XXXXXX";
      if (mkdtemp(folder) == nullptr) return false;
      dir_ = folder;
      link = dir_ + "/phone";
    }
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    const std::string rate_text = std::to_string(rate);
    std::vector<std::string> words = {
        "python3", launcher, "--link", link, "--rate", rate_text, "--exit-with-parent"};
    std::vector<char*> argv;
    for (auto& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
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

  // Ends the phone at once, as a phone whose battery dies: its console goes with the pty it
  // loses, and its link is left behind, dangling, for a phone started again at the same path.
  void Kill() {
    if (pid_ <= 0) return;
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

  // Every line the console received, and every line it printed; CR shown as \r.
  std::string InputLog() const { return ReadWhole(link_ + ".in.log"); }
  std::string OutputLog() const { return ReadWhole(link_ + ".out.log"); }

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

  static std::string ReadWhole(const std::string& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
  }

  pid_t pid_ = -1;
  std::string dir_;
  std::string link_;
};

}  // namespace quorvex
