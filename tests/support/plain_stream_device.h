// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The plain-stream device for tests: emulators/stream/run_stream.py (its path comes from
// the environment variable QUORVEX_PLAIN_STREAM_DEVICE, which the test's CMake entry sets) in a
// fresh temporary folder. It prints samples in the phone's units at its rate by itself, and key
// lines and any text when told through its control channel.

#include <string>

#include "support/launched_device.h"

class PlainStreamDevice {
 public:
  // False when the device did not come up.
  bool Start(double rate = 40) {
    return device_.Start("QUORVEX_PLAIN_STREAM_DEVICE", "plain", {"--rate", std::to_string(rate)});
  }
  void Stop() { device_.Stop(); }

  const std::string& Link() const { return device_.Link(); }
  // One control command (see the launcher's description); its reply line.
  std::string Control(const std::string& command) const { return device_.Control(command); }

  bool SetTilt(int x, int y, int z) const {
    return Control("tilt " + std::to_string(x) + " " + std::to_string(y) + " " +
                   std::to_string(z)) == "ok";
  }
  bool Press(int code) const { return Control("press " + std::to_string(code)) == "ok"; }
  bool Release(int code) const { return Control("release " + std::to_string(code)) == "ok"; }
  // `text` as it is, with \r, \n and \xHH escapes.
  bool Send(const std::string& text) const { return Control("send " + text) == "ok"; }

  // Every byte the PC sent to the device.
  std::string InputLog() const { return device_.ReadBeside(".in.log"); }

 private:
  LaunchedDevice device_;
};
