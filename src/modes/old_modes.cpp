// SPDX-License-Identifier: GPL-3.0-or-later
#include "modes/old_modes.h"

#include <filesystem>
#include <system_error>

#include "modes/ini_file.h"
#include "modes/mode_file_kind.h"
#include "modes/mode_search.h"
#include "modes/settings.h"

namespace quorvex {

namespace fs = std::filesystem;

std::vector<std::string> FindOldModeFiles(const std::string& working_dir,
                                          const std::string& modes_dir) {
  std::error_code ec;
  if (fs::equivalent(working_dir, modes_dir, ec)) return {};
  std::vector<std::string> paths;
  for (const std::string& file : ModeFileNames(working_dir)) {
    const std::string path = (fs::path(working_dir) / file).string();
    if (ReadModeFile(path).kind != ModeFileKind::kNotAMode) paths.push_back(path);
  }
  return paths;
}

std::vector<std::string> OldModesToOffer(const std::string& conf_ini,
                                         const std::string& working_dir,
                                         const std::string& modes_dir) {
  if (ReadIniString(conf_ini, kSettingsSection, kOldModesOfferedKey, "0") != "0") return {};
  return FindOldModeFiles(working_dir, modes_dir);
}

SaveResult MarkOldModesOffered(const std::string& conf_ini) {
  if (const auto parent = fs::path(conf_ini).parent_path(); !parent.empty()) {
    if (SaveResult made = MakeFolder(parent.string()); !made) return made;
  }
  return WriteIniString(conf_ini, kSettingsSection, kOldModesOfferedKey, "1");
}

std::optional<std::string> MoveOldModeFile(const std::string& path, const std::string& modes_dir) {
  std::error_code ec;
  fs::create_directories(modes_dir, ec);
  if (ec) return modes_dir + ": " + ec.message();
  const fs::path to = fs::path(modes_dir) / fs::path(path).filename();
  if (fs::exists(to, ec)) return to.string() + " already exists";
  fs::rename(path, to, ec);
  if (!ec) return std::nullopt;
  // Another file system: a copy, then the original goes.
  fs::copy_file(path, to, ec);
  if (ec) return to.string() + ": " + ec.message();
  fs::remove(path, ec);
  if (ec) return path + ": " + ec.message();
  return std::nullopt;
}

}  // namespace quorvex
