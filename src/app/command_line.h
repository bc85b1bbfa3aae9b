// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The program's command line, read before anything else starts: every usage error (an unknown
// option, a bad value, an extra argument, a settings file or mode folder that cannot be used)
// ends the program at once with exit status 2 and one line that says what is wrong.

#include <QStringList>
#include <string>

namespace quorvex {

// Exit statuses: the program ran and ended; it could not run here (no display and no uinput,
// or its settings could not be kept); it was called wrongly.
inline constexpr int kExitOk = 0;
inline constexpr int kExitCannotRun = 1;
inline constexpr int kExitUsage = 2;

struct Options {
  bool verbose = false;
  std::string port;    // the one port to use; empty: search
  std::string config;  // conf.ini; empty: the usual place
  std::string modes;   // the mode folder; empty: the usual place
  std::string mode;    // the mode shown at start; empty: the saved one
  std::string device;  // the device profile: auto, phone, microbit, stream or browser; empty: the
                       // setting
  std::string listen;  // where the phone's browser is served: ADDRESS[:PORT]; empty: the setting
};

struct CommandLine {
  Options options;
  // Set when the program ends here: --help and --version (status 0, text for stdout) or a
  // usage error (status 2, text for stderr).
  bool done = false;
  int exit_code = kExitOk;
  std::string text;
};

// `arguments` starts with the program's name, as QCoreApplication::arguments() does.
CommandLine ParseCommandLine(const QStringList& arguments);

// Why `file` cannot hold the settings (a folder, unreadable, or no folder can be made for it);
// empty when it can.
std::string ConfigFileProblem(const std::string& file);

// Why `dir` cannot hold the user modes (not a folder, or one that takes no writes and cannot be
// made); empty when it can.
std::string ModesFolderProblem(const std::string& dir);

}  // namespace quorvex
