// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The emulated BBC micro:bit (a v2, or a v1) for tests: emulators/microbit/run_microbit.py (its
// path comes from the environment variable QUORVEX_MICROBIT_LAUNCHER, which the test's CMake
// entry sets) in a fresh temporary folder, with its control channel and logs. The board must have
// been installed by emulators/microbit/setup.sh.

#include <string>
#include <vector>

#include "support/launched_device.h"

class EmulatedMicrobit {
 public:
  struct Options {
    double rate = 50;                   // the accelerometer's measurements per second
    int throttle_bytes_per_second = 0;  // 0: the port takes what the board prints at once
    std::string model = "v2";           // "v1": no logo, little heap
    int heap = -1;                      // bytes free at the prompt; -1: the model's
  };

  // False when the board did not come up.
  bool Start() { return Start(Options{}); }
  bool Start(const Options& options) {
    std::vector<std::string> words = {"--rate",
                                      std::to_string(options.rate),
                                      "--throttle-bytes-per-second",
                                      std::to_string(options.throttle_bytes_per_second),
                                      "--model",
                                      options.model};
    if (options.heap >= 0) words.insert(words.end(), {"--heap", std::to_string(options.heap)});
    return device_.Start("QUORVEX_MICROBIT_LAUNCHER", "microbit", words);
  }
  void Stop() { device_.Stop(); }

  // The path of the port (a symlink to the pty slave that the program opens).
  const std::string& Link() const { return device_.Link(); }
  // One control command (see emulators/microbit/README.md); its reply line.
  std::string Control(const std::string& command) const { return device_.Control(command); }

  // The accelerometer holds still at (x, y, z) milli-g, on the micro:bit's axes.
  bool SetTilt(int x, int y, int z) const {
    return Control("tilt " + std::to_string(x) + " " + std::to_string(y) + " " +
                   std::to_string(z)) == "ok";
  }
  // `buttons`: "a", "b" or "logo" (a v2's), or several separated by spaces, all at the same moment.
  bool Press(const std::string& buttons) const { return Control("press " + buttons) == "ok"; }
  bool Release(const std::string& buttons) const { return Control("release " + buttons) == "ok"; }
  // What the display shows: "image" and its rows ("09090:...") or "text"/"scroll" and the text.
  std::string Display() const { return Control("display"); }

  // Every line the board received, and every line it printed; CR shown as \r.
  std::string InputLog() const { return device_.ReadBeside(".in.log"); }
  std::string OutputLog() const { return device_.ReadBeside(".out.log"); }
  // Every change of the display, one a line, as Display() gives it.
  std::string DisplayLog() const { return device_.ReadBeside(".display.log"); }

 private:
  LaunchedDevice device_;
};
