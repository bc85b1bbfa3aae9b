// SPDX-License-Identifier: GPL-3.0-or-later
#include "modes/settings.h"

#include <sys/stat.h>

#include <charconv>
#include <filesystem>
#include <optional>
#include <system_error>

#include "modes/ini_file.h"
#include "modes/paths.h"
#include "modes/text_file.h"
#include "serial/list_ports.h"

namespace quorvex {

namespace {

int32_t ReadInt(const IniSection& main, const char* key, int32_t def) {
  const auto text = IniGet(main, key);
  if (!text || text->empty()) return def;
  const char* first = text->data();
  const char* last = first + text->size();
  if (*first == '+' && text->size() > 1 && (*text)[1] != '-') ++first;
  int32_t value = 0;
  const auto [end, ec] = std::from_chars(first, last, value);
  return ec == std::errc() && end == last ? value : def;
}

bool ReadBool(const IniSection& main, const char* key, bool def) {
  return ReadInt(main, key, def ? 1 : 0) != 0;
}

}  // namespace

Settings ReadSettings(const IniFile& ini) {
  const IniSection main = FindIniSection(ini, kSettingsSection);
  Settings s;
  s.auto_connect = ReadBool(main, "auto_connect", s.auto_connect);
  s.sound = ReadBool(main, "sound", s.sound);
  s.mouse_smooth = ReadInt(main, "mouse_smooth", s.mouse_smooth);
  s.rotateKeys = ReadBool(main, "rotateKeys", s.rotateKeys);
  s.rotate_phoneX = ReadBool(main, "rotate_phoneX", s.rotate_phoneX);
  s.rotate_phoneY = ReadBool(main, "rotate_phoneY", s.rotate_phoneY);
  s.rotation = ReadInt(main, "rotation", s.rotation);
  s.lock_rotation = ReadBool(main, "lock_rotation", s.lock_rotation);
  s.mode = ReadInt(main, "mode", s.mode);
  if (const auto key = IniGet(main, "pause_key")) {
    s.pause_key = key->empty() ? 0 : static_cast<uint8_t>((*key)[0]);
  }
  s.pause_on = ReadInt(main, "pause_on", s.pause_on);
  s.count = ReadInt(main, "count", s.count);
  s.mode_name = IniGet(main, "mode_name").value_or("");
  return s;
}

Settings LoadSettingsFile(const std::string& path) {
  return ReadSettings(LoadIniFile(path).value_or(IniFile{}));
}

void WriteSettings(IniFile& ini, const Settings& s) {
  auto flag = [](bool b) { return std::string(b ? "1" : "0"); };
  IniSetAll(ini, kSettingsSection,
            {{"auto_connect", flag(s.auto_connect)},
             {"sound", flag(s.sound)},
             {"mouse_smooth", std::to_string(s.mouse_smooth)},
             {"rotateKeys", flag(s.rotateKeys)},
             {"rotate_phoneX", flag(s.rotate_phoneX)},
             {"rotate_phoneY", flag(s.rotate_phoneY)},
             {"rotation", std::to_string(s.rotation)},
             {"lock_rotation", flag(s.lock_rotation)},
             {"mode", std::to_string(s.mode)},
             {"pause_key", s.pause_key == 0 ? std::string() : std::string(1, char(s.pause_key))},
             {"pause_on", std::to_string(s.pause_on)},
             {"count", std::to_string(s.count)},
             {"mode_name", s.mode_name}});
}

SaveResult SaveSettingsFile(const std::string& path, const Settings& s, const FileWriter& writer) {
  std::string why;
  auto ini = LoadIniFile(path, &why);
  if (!ini) return {SaveError{path, "it cannot be read (" + why + "); left as it is"}};
  WriteSettings(*ini, s);
  return SaveIniFile(path, *ini, writer);
}

WindowSettings ReadWindowSettings(const IniFile& ini) {
  const IniSection main = FindIniSection(ini, kSettingsSection);
  WindowSettings w;
  const std::string size = IniGet(main, "window_size").value_or("");
  if (const size_t x = size.find('x'); x != std::string::npos) {
    int32_t width = 0, height = 0;
    const char* end = size.data() + size.size();
    const auto [w_end, w_ec] = std::from_chars(size.data(), size.data() + x, width);
    const auto [h_end, h_ec] = std::from_chars(size.data() + x + 1, end, height);
    if (w_ec == std::errc() && h_ec == std::errc() && w_end == size.data() + x && h_end == end &&
        width > 0 && height > 0) {
      w.width = width;
      w.height = height;
    }
  }
  w.close_to_tray = ReadBool(main, "close_to_tray", w.close_to_tray);
  // Which names are devices is the registry's to say: the controller reads an unknown one as
  // "auto" and tells it, the Device box shows "Automatic" for it.
  const std::string device = IniGet(main, "device").value_or("");
  if (!device.empty()) w.device = device;
  return w;
}

WindowSettings LoadWindowSettings(const std::string& path) {
  return ReadWindowSettings(LoadIniFile(path).value_or(IniFile{}));
}

void WriteWindowSettings(IniFile& ini, const WindowSettings& w) {
  IniKeyValues keys;
  if (w.width > 0 && w.height > 0) {
    keys.emplace_back("window_size", std::to_string(w.width) + "x" + std::to_string(w.height));
  }
  keys.emplace_back("close_to_tray", w.close_to_tray ? "1" : "0");
  keys.emplace_back("device", w.device);
  IniSetAll(ini, kSettingsSection, keys);
}

SaveResult SaveWindowSettings(const std::string& path, const WindowSettings& w,
                              const FileWriter& writer) {
  std::string why;
  auto ini = LoadIniFile(path, &why);
  if (!ini) return {SaveError{path, "it cannot be read (" + why + "); left as it is"}};
  WriteWindowSettings(*ini, w);
  return SaveIniFile(path, *ini, writer);
}

namespace {

// The folder where `path` would be made: its nearest folder that exists.
std::filesystem::path NearestFolder(const std::string& path) {
  std::filesystem::path dir = std::filesystem::path(path).parent_path();
  std::error_code ec;
  while (!dir.empty() && !std::filesystem::is_directory(dir, ec)) {
    if (dir == dir.parent_path()) break;
    dir = dir.parent_path();
  }
  return dir.empty() ? std::filesystem::path(".") : dir;
}

}  // namespace

std::vector<std::string> ConfIniProblems(const std::string& path) {
  const TextFileRead read = ReadRegularFile(path);
  return ConfIniProblems(path, read, ParseIni(read.bytes.value_or("")));
}

std::vector<std::string> ConfIniProblems(const std::string& path, const TextFileRead& read,
                                         const IniFile& ini) {
  std::vector<std::string> problems;
  const std::string lost = "The settings cannot be kept: ";
  if (read.missing) {
    // The first save makes the file, and the folders it needs, where the nearest folder takes it.
    const std::filesystem::path dir = NearestFolder(path);
    if (!FolderTakesWrites(dir.string())) {
      problems.push_back(lost + path + " cannot be made: " + dir.string() +
                         " does not take writes");
    }
    return problems;
  }
  if (!read.bytes) {
    problems.push_back(lost + path + " cannot be read: " + read.reason +
                       ". The defaults are used and the file is left as it is");
    return problems;
  }
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0 && (st.st_mode & 0222) == 0) {
    problems.push_back(lost + path + " is read-only");
  } else {
    // A save renames a new file into the folder of the file itself, past any link.
    std::error_code ec;
    const std::filesystem::path real = std::filesystem::weakly_canonical(path, ec);
    const std::filesystem::path dir = (ec ? std::filesystem::path(path) : real).parent_path();
    if (!FolderTakesWrites(dir.empty() ? "." : dir.string())) {
      problems.push_back(lost + "the folder " + dir.string() + " of " + path +
                         " does not take writes");
    }
  }
  for (const std::string& key : OverlongIniKeys(ini, kSettingsSection)) {
    problems.push_back(path + ": the value of \"" + key + "\" is longer than " +
                       std::to_string(kMaxIniValueBytes) + " bytes and is not used");
  }
  return problems;
}

std::vector<std::string> ReadPortPatterns(const std::string& conf_ini_path) {
  return SplitPortPatterns(ReadIniString(conf_ini_path, "Main", "ports", ""));
}

std::string ReadDeviceSetting(const std::string& conf_ini_path) {
  return ReadIniString(conf_ini_path, kSettingsSection, "device", "");
}

std::string ReadDevicePortsSetting(const std::string& conf_ini_path) {
  return ReadIniString(conf_ini_path, kSettingsSection, "device_ports", "");
}

std::string ReadLastPort(const std::string& conf_ini_path) {
  return ReadIniString(conf_ini_path, kSettingsSection, "last_port", "");
}

SaveResult WriteLastPort(const std::string& conf_ini_path, const std::string& port) {
  return WriteIniString(conf_ini_path, kSettingsSection, "last_port", port);
}

}  // namespace quorvex
