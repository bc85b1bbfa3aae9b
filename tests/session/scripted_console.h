#pragma once

// A pty whose slave the serial link opens; the test plays the phone's console on the master: it
// collects what the program typed, and can answer each carriage return with a scripted reply.

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

class ScriptedConsole {
 public:
  // `answer` gets everything typed up to and including a carriage return and gives the reply.
  explicit ScriptedConsole(std::function<std::string(const std::string&)> answer = {})
      : answer_(std::move(answer)) {
    char name[256];
    if (openpty(&master_, &slave_, name, nullptr, nullptr) != 0) return;
    termios raw{};
    tcgetattr(slave_, &raw);
    cfmakeraw(&raw);
    tcsetattr(slave_, TCSANOW, &raw);
    path_ = name;
    reader_ = std::thread([this] { Serve(); });
  }
  ~ScriptedConsole() {
    stop_ = true;
    if (reader_.joinable()) reader_.join();
    close(master_);
    close(slave_);
  }
  ScriptedConsole(const ScriptedConsole&) = delete;
  ScriptedConsole& operator=(const ScriptedConsole&) = delete;

  const std::string& Path() const { return path_; }

  void Send(const std::string& bytes) {
    std::lock_guard lock(write_mutex_);
    for (size_t done = 0; done < bytes.size();) {
      const ssize_t n = write(master_, bytes.data() + done, bytes.size() - done);
      if (n > 0) done += static_cast<size_t>(n);
    }
  }

  // Everything typed so far.
  std::string Typed() {
    std::lock_guard lock(typed_mutex_);
    return typed_;
  }
  // Waits up to `ms` until the typed text ends with `tail`.
  bool WaitTyped(const std::string& tail, int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
      const std::string typed = Typed();
      if (typed.size() >= tail.size() && typed.ends_with(tail)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
  }

 private:
  void Serve() {
    std::string line;
    while (!stop_) {
      pollfd entry{master_, POLLIN, 0};
      if (poll(&entry, 1, 20) <= 0) continue;
      char buffer[4096];
      const ssize_t n = read(master_, buffer, sizeof buffer);
      if (n <= 0) continue;
      {
        std::lock_guard lock(typed_mutex_);
        typed_.append(buffer, static_cast<size_t>(n));
      }
      for (ssize_t i = 0; i < n; ++i) {
        line.push_back(buffer[i]);
        if (buffer[i] != '\r') continue;
        if (answer_) Send(answer_(line));
        line.clear();
      }
    }
  }

  std::function<std::string(const std::string&)> answer_;
  int master_ = -1;
  int slave_ = -1;  // held, so that the master never sees the port closed
  std::string path_;
  std::mutex write_mutex_;  // one reply at a time on the master
  std::mutex typed_mutex_;  // guards typed_: the reader thread and the test
  std::string typed_;
  std::atomic<bool> stop_{false};
  std::thread reader_;
};
