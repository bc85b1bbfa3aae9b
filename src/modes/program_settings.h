// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Every setting of conf.ini as one value: read once at start, laid over by the command line,
// handed to the controller and the window, and saved by the program's entry alone.

#include <cstdint>
#include <string>
#include <vector>

#include "modes/atomic_file.h"
#include "modes/settings.h"

namespace quorvex {

struct ProgramSettings {
  Settings main;                   // the thirteen keys
  WindowSettings window;           // the window's keys and "device"
  std::string device_ports;        // which profile a port gets by its path; read, never written
  std::string last_port;           // where the device ran last
  bool old_modes_offered = false;  // the old modes of the working folder were offered once
  // Read, never written: where the modes live, more ports to search, where the phone's browser
  // is served (paths.h, list_ports.h and the browser device say what they mean).
  std::string mode_folder;
  std::string ports;
  std::string browser_address;
  std::string browser_port;
  bool operator==(const ProgramSettings&) const = default;
};

// The settings of the file's text; every default for what is missing.
ProgramSettings ReadProgramSettings(const IniFile& ini);
// The file's settings; every default for what is missing or cannot be read.
ProgramSettings LoadProgramSettings(const std::string& conf_ini_path);

// conf.ini read once at start: its settings, what the user must be told about it
// (ConfIniProblems), and when it was last changed, so that a later look at its "ports" key
// knows whether to read it again.
struct ConfIniReading {
  ProgramSettings settings;
  std::vector<std::string> problems;
  int64_t modified_ns = -1;  // -1: missing or not read
};
ConfIniReading ReadConfIni(const std::string& conf_ini_path);

// What the command line lays over the file's settings: used and shown for this run, not saved.
struct CommandLineSettings {
  std::string device;  // --device; empty: the file's
};

// The settings in use: the file's with the command line over them.
ProgramSettings LaidOver(ProgramSettings file, const CommandLineSettings& command_line);
// What is saved of the settings in use at the end: a choice that the command line made, and that
// the user left as it was, keeps the file's value.
ProgramSettings ToSave(ProgramSettings in_use, const ProgramSettings& file,
                       const CommandLineSettings& command_line);

// Saves the thirteen keys and the window's in one reading and one write of the file, keeping
// every other line of it, and making its folder when missing.
SaveResult SaveProgramSettings(const std::string& conf_ini_path, const ProgramSettings& settings,
                               const FileWriter& writer = SystemFileWriter());

// Saves "last_port" alone, making the file's folder when missing.
SaveResult SaveLastPort(const std::string& conf_ini_path, const std::string& port);

}  // namespace quorvex
