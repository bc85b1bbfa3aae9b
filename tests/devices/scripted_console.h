// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A pty whose slave the serial link opens; the test plays the phone's console on the master: it
// collects what the program typed, and can answer each carriage return with a scripted reply.

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "support/pty_pair.h"

namespace quorvex {

class ScriptedConsole {
 public:
  // `answer` gets everything typed up to and including a carriage return and gives the reply.
  explicit ScriptedConsole(std::function<std::string(const std::string&)> answer = {})
      : answer_(std::move(answer)) {
    reader_ = std::thread([this] { Serve(); });
  }
  ~ScriptedConsole() {
    stop_ = true;
    if (reader_.joinable()) reader_.join();
  }
  ScriptedConsole(const ScriptedConsole&) = delete;
  ScriptedConsole& operator=(const ScriptedConsole&) = delete;

  const std::string& Path() const { return pty_.path; }

  // The line's terminal settings, as whoever opens the port next finds them.
  termios Settings() const {
    termios settings{};
    tcgetattr(pty_.slave, &settings);
    return settings;
  }
  void SetSettings(const termios& settings) { tcsetattr(pty_.slave, TCSANOW, &settings); }

  void Send(const std::string& bytes) {
    std::lock_guard lock(write_mutex_);
    pty_.Send(bytes);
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
      pollfd entry{pty_.master, POLLIN, 0};
      if (poll(&entry, 1, 20) <= 0) continue;
      char buffer[4096];
      const ssize_t n = read(pty_.master, buffer, sizeof buffer);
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
  PtyPair pty_;             // its own slave descriptor: the master never sees the port closed
  std::mutex write_mutex_;  // one reply at a time on the master
  std::mutex typed_mutex_;  // guards typed_: the reader thread and the test
  std::string typed_;
  std::atomic<bool> stop_{false};
  std::thread reader_;
};

}  // namespace quorvex
