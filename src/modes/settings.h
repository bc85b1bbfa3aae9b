// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The general settings kept in section "Main" of "conf.ini" (paths.h says where it is). Read
// once at start-up and written once at shut-down; the window applies them to its controls.

#include <cstdint>
#include <string>
#include <vector>

#include "modes/ini_file.h"
#include "modes/text_file.h"

namespace quorvex {

struct Settings {
  bool auto_connect = true;
  bool sound = true;
  int32_t mouse_smooth = 4;
  bool rotateKeys = false;
  bool rotate_phoneX = false;
  bool rotate_phoneY = false;
  int32_t rotation = 90;  // degrees
  bool lock_rotation = true;
  int32_t mode = 0;         // item of the mode list shown after start-up
  uint8_t pause_key = 'P';  // code of the pause key's character; 0: none
  int32_t pause_on = 0;     // item of the pause-key list
  int32_t count = 0;        // number of user modes when saved; read and not used
  std::string mode_name;    // name of the mode shown, so that a changed list finds it again
  bool operator==(const Settings&) const = default;
};

inline constexpr const char* kSettingsSection = "Main";

// Every key with its default when the section or the key is missing; an integer that is not a
// number reads as its default.
Settings ReadSettings(const IniFile& ini);
// Sets the thirteen keys in their order.
void WriteSettings(IniFile& ini, const Settings& settings);

// ReadSettings of the file; every default when it is missing or cannot be read.
Settings LoadSettingsFile(const std::string& path);
// Writes the thirteen keys in their order, keeping every other line of the file, atomically, and
// makes the file's folder when missing. An error, and the file untouched, when it exists but
// cannot be read (ini_file.h), is read-only, or cannot be written.
SaveResult SaveSettingsFile(const std::string& path, const Settings& settings,
                            const FileWriter& writer = SystemFileWriter());

// The window's own keys of section "Main", kept apart from the thirteen so that their order and
// format stay as they are: the window's size ("window_size=WxH"), whether closing the window
// only hides it in the tray ("close_to_tray"), and the device profile ("device": auto or a name
// of devices/device_registry.h, as written; its users judge it).
struct WindowSettings {
  int32_t width = 0;  // 0: no size saved; the window takes its natural size
  int32_t height = 0;
  bool close_to_tray = false;
  std::string device = "auto";
  bool operator==(const WindowSettings&) const = default;
};

// The defaults for a missing key; a size that is not "WxH" with positive numbers reads as none.
WindowSettings ReadWindowSettings(const IniFile& ini);
WindowSettings LoadWindowSettings(const std::string& path);
// Sets the window's keys ("window_size" only when a size is known).
void WriteWindowSettings(IniFile& ini, const WindowSettings& settings);
// Sets the window's keys, keeping every other line of the file, atomically.
SaveResult SaveWindowSettings(const std::string& path, const WindowSettings& settings,
                              const FileWriter& writer = SystemFileWriter());

// What the user must be told at start about the settings file: that the settings cannot be kept
// and why (it cannot be read, is no regular file, is read-only, its folder takes no writes), and
// each key of section "Main" whose value is too long to be used. Empty when all is well.
std::vector<std::string> ConfIniProblems(const std::string& path);
// The same of a reading made before, and of its text parsed, so that the file is read once.
std::vector<std::string> ConfIniProblems(const std::string& path, const TextFileRead& read,
                                         const IniFile& ini);

// The conf.ini key that remembers that the modes of the working folder were offered for moving
// into the mode folder, so the question comes once.
inline constexpr const char* kOldModesOfferedKey = "old_modes_offered";

// The paths and glob patterns of the key "ports" (section "Main"), which lists ports that are not
// found by their device names, such as a pty; none when the file, the section or the key is
// missing.
std::vector<std::string> ReadPortPatterns(const std::string& conf_ini_path);

// The keys "device" (auto or a device's name) and "device_ports" (PATTERN:KIND;...)
// of section "Main", which choose the device profiles (session/profile_chooser.h reads their
// values); empty when the file, the section or the key is missing.
std::string ReadDeviceSetting(const std::string& conf_ini_path);
std::string ReadDevicePortsSetting(const std::string& conf_ini_path);

// The key "last_port" (section "Main"): the port where the device ran last, which the search
// tries first; empty when it was never written.
std::string ReadLastPort(const std::string& conf_ini_path);
// Writes it in place, keeping every other line of the file; false when the file cannot be read
// or written.
SaveResult WriteLastPort(const std::string& conf_ini_path, const std::string& port);

}  // namespace quorvex
