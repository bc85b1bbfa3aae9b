// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the session controller tells the window: the status value, made on the controller's
// thread and handed to its subscriber whenever it changes.

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/xyz.h"

namespace quorvex {

// The state shown on the status line.
enum class LinkState { kDisconnected, kSearching, kConnected, kPaused, kRunning };

// Why the last connection ended or failed, for the window to put in words.
enum class LinkReason {
  kNone,
  kCannotOpen,    // detail: the system's text
  kNoAnswer,      // the port did not answer as a console does
  kLinkLost,      // detail: the system's text, or empty for a hang-up
  kProbeSilent,   // the console stopped answering the probe
  kNotTheDevice,  // bytes for 5 s without one valid message
  kScriptFailed,  // detail: what the console answered instead of the barrier's reply
  kLeftAlone,     // detail: what answered there, and which setting would choose a profile
};

// What the window shows of the session, the readout aside.
struct StatusWithoutReadout {
  LinkState state = LinkState::kDisconnected;
  bool auto_connect = true;
  bool paused = true;     // the device's stream is paused (on the device or on the PC)
  int32_t mode = 0;       // the mode the controller acts on: 0 "Mouse", 1 "LFS mouse", 2 and up
  std::string port;       // the port connected, or the one last tried
  std::string device;     // the profile of the device connected: phone, microbit, stream
  std::string last_port;  // the port where the script started last, tried first by the search
  std::vector<std::string> ports;  // the ports found by the last search round
  // The ports found that cannot be used now, each with why ("permission denied: join the
  // dialout group", "in use by minicom (pid 812)").
  std::vector<std::pair<std::string, std::string>> unavailable_ports;
  LinkReason reason = LinkReason::kNone;
  std::string reason_port;
  std::string reason_detail;
  // The last rule's command that could not be started, and the system's reason; empty: none.
  std::string failed_command;
  std::string failed_command_reason;

  bool operator==(const StatusWithoutReadout&) const = default;
};

// The readout: the latest sample (renewed every few samples, not with each) and its text, the
// rate and the latency.
struct StatusReadout {
  XYZ sample;
  std::string sample_label;
  double sample_rate = 0;  // samples received a second, over the last second
  double latency_ms = 0;   // mean time from a sample's last byte to its pointer move

  bool operator==(const StatusReadout&) const = default;
};

// What the window shows of the session: a value made on the controller's thread and handed to
// the status subscriber whenever it changes. Its two parts compare apart, so that a status that
// differs in its readout alone is told without a copy; the readout, which changes with nearly
// every sample, is compared first.
struct ControllerStatus : StatusReadout, StatusWithoutReadout {
  bool operator==(const ControllerStatus&) const = default;
};

// The two differ in the readout alone (the sample, its text, the rate and the latency), and the
// readout is shown in both or in neither (a rate above 0 shows it).
bool DiffersInReadoutOnly(const ControllerStatus& a, const ControllerStatus& b);

// How much of the readout the window can show now, which sets how often a status that differs
// in its readout alone is handed over.
enum class ReadoutPace {
  kWatched,     // the window is shown and has the focus: about ten a second
  kBackground,  // shown while another window has the focus (a game, mostly): about one a second
  kUnseen,      // hidden, minimised or in the tray: none until it is seen again
};

// Called on the controller's thread with each new status; it must return at once.
using StatusSubscriber = std::function<void(const ControllerStatus&)>;

}  // namespace quorvex
