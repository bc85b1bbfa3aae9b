// SPDX-License-Identifier: GPL-3.0-or-later
#include "modes/paths.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "modes/ini_file.h"
#include "modes/settings.h"

namespace quorvex {

namespace fs = std::filesystem;

namespace {

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v != nullptr ? v : "";
}

// An XDG variable's folder; unset, empty or relative (which the rules ignore) gives the default
// under HOME.
fs::path XdgFolder(const char* variable, const char* home_default) {
  const fs::path set = Env(variable);
  if (set.is_absolute()) return set;
  return fs::path(Env("HOME")) / home_default;
}

}  // namespace

bool FolderTakesWrites(const std::string& dir) {
  std::string pattern = (fs::path(dir) / ".quorvex-write-test-XXXXXX").string();
  const int fd = ::mkstemp(pattern.data());
  if (fd < 0) return false;
  ::close(fd);
  ::unlink(pattern.c_str());
  return true;
}

std::string ExecutableDir() {
  std::error_code ec;
  return fs::read_symlink("/proc/self/exe", ec).parent_path().string();
}

ProgramPaths ResolvePaths(const PathOverrides& overrides, const std::string& exe_dir) {
  ProgramPaths paths;
  const fs::path beside = fs::path(exe_dir) / "conf.ini";
  std::error_code ec;
  if (!overrides.config_file.empty()) {
    paths.conf_ini = overrides.config_file;
  } else if (!exe_dir.empty() && fs::is_regular_file(beside, ec) && FolderTakesWrites(exe_dir)) {
    paths.conf_ini = beside.string();
    paths.portable = true;
  } else {
    paths.conf_ini = (XdgFolder("XDG_CONFIG_HOME", ".config") / "quorvex" / "conf.ini").string();
  }

  const fs::path conf_dir = fs::path(paths.conf_ini).parent_path();
  const std::string named = ReadIniString(paths.conf_ini, kSettingsSection, "mode_folder", "");
  if (!overrides.modes_dir.empty()) {
    paths.modes_dir = overrides.modes_dir;
  } else if (!named.empty()) {
    paths.modes_dir = (conf_dir / named).lexically_normal().string();
  } else if (paths.portable) {
    paths.modes_dir = exe_dir;
  } else {
    paths.modes_dir = (XdgFolder("XDG_DATA_HOME", ".local/share") / "quorvex" / "modes").string();
  }
  return paths;
}

}  // namespace quorvex
