// SPDX-License-Identifier: GPL-3.0-or-later
#include "modes/program_settings.h"

#include <filesystem>

#include "modes/ini_file.h"
#include "modes/text_file.h"

namespace quorvex {

ProgramSettings ReadProgramSettings(const IniFile& ini) {
  const IniSection main = FindIniSection(ini, kSettingsSection);
  auto get = [&main](const char* key) { return IniGet(main, key).value_or(""); };
  ProgramSettings s;
  s.main = ReadSettings(ini);
  s.window = ReadWindowSettings(ini);
  s.device_ports = get("device_ports");
  s.last_port = get("last_port");
  s.old_modes_offered = IniGet(main, kOldModesOfferedKey).value_or("0") != "0";
  s.mode_folder = get("mode_folder");
  s.ports = get("ports");
  s.browser_address = get("browser_address");
  s.browser_port = get("browser_port");
  return s;
}

ProgramSettings LoadProgramSettings(const std::string& conf_ini_path) {
  return ReadProgramSettings(ParseIni(ReadRegularFile(conf_ini_path).bytes.value_or("")));
}

ConfIniReading ReadConfIni(const std::string& conf_ini_path) {
  const TextFileRead read = ReadRegularFile(conf_ini_path);
  const IniFile ini = ParseIni(read.bytes.value_or(""));
  ConfIniReading reading;
  reading.settings = ReadProgramSettings(ini);
  reading.problems = ConfIniProblems(conf_ini_path, read, ini);
  reading.modified_ns = read.modified_ns;
  return reading;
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
  std::string why;
  auto ini = LoadIniFile(conf_ini_path, &why);
  if (!ini) return {SaveError{conf_ini_path, "it cannot be read (" + why + "); left as it is"}};
  WriteSettings(*ini, settings.main);
  WriteWindowSettings(*ini, settings.window);
  return SaveIniFile(conf_ini_path, *ini, writer);
}

SaveResult SaveLastPort(const std::string& conf_ini_path, const std::string& port) {
  if (const auto parent = std::filesystem::path(conf_ini_path).parent_path(); !parent.empty()) {
    if (SaveResult made = MakeFolder(parent.string()); !made) return made;
  }
  return WriteLastPort(conf_ini_path, port);
}

}  // namespace quorvex
