// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The session controller on its own thread with recording services, the ports its search lists
// given by the test, and its status kept; and the consoles that the tests play on ptys.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/clock.h"
#include "session/session_controller.h"
#include "support/fake_key_state.h"
#include "support/recording_backend.h"
#include "support/recording_diagnostics.h"
#include "support/recording_tone.h"
#include "support/temp_dir.h"

namespace quorvex {

// A Python console that echoes each command and prompts again, but runs nothing it is given.
inline std::string BareConsoleAnswer(const std::string& line) {
  const size_t last = line.rfind('\n');
  const std::string command = line.substr(last == std::string::npos ? 0 : last + 1);
  return command.substr(0, command.size() - 1) + "\r\n>>> ";
}

// A console that answers as the phone's does: a fresh prompt for a carriage return, the
// barrier's reply, and the echo of the pause-key choice.
inline std::string PhoneAnswer(const std::string& line) {
  if (line == "\r") return "\r\n>>> ";
  if (line.ends_with("print 'kupa'\r")) return "kupa\r\n>>> ";
  if (line.starts_with("pause_key=")) return line.substr(0, line.size() - 1) + "\r\n>>> ";
  return "";
}

class SessionControllerTest : public ::testing::Test {
 protected:
  TempDir dir;
  RecordingTone tone;
  RecordingBackend input;
  FakeKeyState keys;
  SteadyClock steady;
  Clock* clock_in_use = &steady;  // a test of time sets its controlled clock before Start
  RecordingDiagnostics diag;
  ControllerSettings settings;
  std::mutex ports_mutex;
  std::vector<std::string> ports;  // what the search lists; guarded by ports_mutex
  std::atomic<int> listings{0};    // search rounds so far
  std::mutex status_mutex;
  ControllerStatus last;  // guarded by status_mutex
  std::atomic<int> published{0};  // statuses received so far
  std::unique_ptr<SessionController> controller;

  void SetUp() override {
    settings.sound = false;
    settings.mode = 2;  // a user mode: the samples go to the rules, of which there are none
  }
  void TearDown() override { controller.reset(); }

  void SetPorts(std::vector<std::string> paths) {
    std::lock_guard lock(ports_mutex);
    ports = std::move(paths);
  }

  std::atomic<int> releases{0};  // how often the controller let go of every held key

  // Asked before each port is probed, as the system's holder of a port is; empty: not asked.
  std::function<std::string(const std::string& path)> holder_of;

  void Start() {
    ControllerEnv env{tone,
                      input,
                      keys,
                      diag,
                      *clock_in_use,
                      [this](int) {
                        std::lock_guard lock(ports_mutex);
                        ++listings;
                        return ports;
                      },
                      [this] { ++releases; }};
    env.holder_of = holder_of;
    controller = std::make_unique<SessionController>(std::move(env), settings,
                                                     [this](const ControllerStatus& status) {
                                                       std::lock_guard lock(status_mutex);
                                                       last = status;
                                                       ++published;
                                                     });
    controller->Start();
  }

  ControllerStatus Status() {
    std::lock_guard lock(status_mutex);
    return last;
  }

  bool Eventually(const std::function<bool()>& done, int ms = 8000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
  }
  bool ReachesState(LinkState state, int ms = 8000) {
    return Eventually([&] { return Status().state == state; }, ms);
  }

  // The script runs on the device: its stream is paused or running.
  bool Started() {
    const LinkState state = Status().state;
    return state == LinkState::kPaused || state == LinkState::kRunning;
  }

  // Waits for `rounds` more search rounds: time enough for a port to be tried again.
  bool SearchRoundsPass(int rounds) {
    const int target = listings.load() + rounds;
    return Eventually([&] { return listings.load() >= target; }, 30000);
  }
};

}  // namespace quorvex
