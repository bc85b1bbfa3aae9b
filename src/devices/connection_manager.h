// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Connecting the device on one port. A port is the phone when, after a carriage return, it
// answers with the start of a new console prompt (CR LF ">"). These steps wait for the port and
// run on the session controller's thread only.

#include <cstdint>
#include <string>

#include "core/session.h"
#include "core/tone_player.h"
#include "devices/console.h"
#include "serial/serial_port.h"

namespace quorvex {

class MySerial;

struct ConnectionManager {
  static constexpr int kManualProbeTimeout = 2000;
  static constexpr int kSearchProbeTimeout = 50;
  static constexpr int kPortLimit = 256;

  ConnectionManager(Session& session, MySerial& serial, Console& console, TonePlayer& tone)
      : session(session), serial(serial), console(console), tone(tone) {}

  Session& session;
  MySerial& serial;
  Console& console;
  TonePlayer& tone;
  // How long an open may wait for the port: a Bluetooth link comes up for seconds first. The
  // cancel descriptor (the controller's commands) ends the wait at once.
  OpenWait open_wait;

  // Opens the port and probes it: true when the session is now connected. On false, `failure`
  // says why: the system's text for a port that would not open, else empty (no answer).
  bool ConnectPort(const std::string& path, int probe_timeout_ms, std::string* failure = nullptr);
  // The steps of ConnectPort, for the device profiles that probe in their own way: opening at
  // 115200 baud, with `failure` as above; and marking the session connected, with its beeps.
  bool OpenPort(const std::string& path, std::string* failure = nullptr);
  void MarkConnected();
  bool ProbeConsole(int timeout_ms);
  // Throws away received bytes until `quiet_ms` pass without one, `quiet_ms` have passed since
  // the drain began, or `limit` bytes were read.
  void DrainInput(int quiet_ms, int limit);
  // Ends the session on the PC side; the caller closes the link afterwards.
  void Disconnect();
};

}  // namespace quorvex
