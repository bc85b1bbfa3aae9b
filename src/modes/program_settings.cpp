// SPDX-License-Identifier: GPL-3.0-or-later
#include "modes/program_settings.h"

#include <filesystem>

#include "modes/ini_file.h"

namespace quorvex {

ProgramSettings LoadProgramSettings(const std::string& conf_ini_path) {
  ProgramSettings s;
  s.main = LoadSettingsFile(conf_ini_path);
  s.window = LoadWindowSettings(conf_ini_path);
  s.device_ports = ReadDevicePortsSetting(conf_ini_path);
  s.last_port = ReadLastPort(conf_ini_path);
  s.old_modes_offered =
      ReadIniString(conf_ini_path, kSettingsSection, kOldModesOfferedKey, "0") != "0";
  return s;
}

ProgramSettings LaidOver(ProgramSettings file, const CommandLineSettings& command_line) {
  if (!command_line.device.empty()) file.window.device = command_line.device;
  return file;
}

ProgramSettings ToSave(ProgramSettings in_use, const ProgramSettings& file,
                       const CommandLineSettings& command_line) {
  if (!command_line.device.empty() && in_use.window.device == command_line.device) {
    in_use.window.device = file.window.device;
  }
  return in_use;
}

SaveResult SaveProgramSettings(const std::string& conf_ini_path, const ProgramSettings& settings,
                               const FileWriter& writer) {
  if (SaveResult saved = SaveSettingsFile(conf_ini_path, settings.main, writer); !saved) {
    return saved;
  }
  return SaveWindowSettings(conf_ini_path, settings.window, writer);
}

SaveResult SaveLastPort(const std::string& conf_ini_path, const std::string& port) {
  if (const auto parent = std::filesystem::path(conf_ini_path).parent_path(); !parent.empty()) {
    if (SaveResult made = MakeFolder(parent.string()); !made) return made;
  }
  return WriteLastPort(conf_ini_path, port);
}

}  // namespace quorvex
