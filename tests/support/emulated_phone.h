// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The emulated phone for tests: starts emulators/phone/run_phone.py (its path comes from the environment
// variable QUORVEX_PHONE_LAUNCHER, which the test's CMake entry sets) in a fresh temporary
// folder or at a link of the test's choosing, talks to its control channel, reads its console
// logs, and stops it by its process id.

#include <sys/types.h>

#include <string>

#include "support/launched_device.h"

namespace quorvex {

class EmulatedPhone {
 public:
  // Starts the phone with `rate` samples per second; false when it did not come up. The port is
  // published at `link` when one is given (its folder is the caller's: a phone that comes back
  // on the link of one that died), else in a fresh folder of its own.
  bool Start(double rate = 40, const std::string& link_path = {}) {
    return device_.Start("QUORVEX_PHONE_LAUNCHER", "phone", {"--rate", std::to_string(rate)},
                         link_path);
  }

  // Ends the phone at once, as a phone whose battery dies: its console goes with the pty it
  // loses, and its link is left behind, dangling, for a phone started again at the same path.
  void Kill() { device_.Kill(); }

  pid_t pid() const { return device_.pid(); }

  void Stop() { device_.Stop(); }

  // The path of the port (a symlink to the pty slave that the program opens).
  const std::string& Link() const { return device_.Link(); }

  // One control command; returns its reply line ("" when the channel did not answer).
  std::string Control(const std::string& command) const { return device_.Control(command); }

  // Every line the console received, and every line it printed; CR shown as \r.
  std::string InputLog() const { return device_.ReadBeside(".in.log"); }
  std::string OutputLog() const { return device_.ReadBeside(".out.log"); }

 private:
  LaunchedDevice device_;
};

}  // namespace quorvex
