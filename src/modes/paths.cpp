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

ProgramPaths ResolveConfIni(const PathOverrides& overrides, const std::string& exe_dir) {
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
  return paths;
}

std::string ResolveModesDir(const ProgramPaths& paths, const PathOverrides& overrides,
                            const std::string& exe_dir, const std::string& mode_folder) {
  if (!overrides.modes_dir.empty()) return overrides.modes_dir;
  if (!mode_folder.empty()) {
    return (fs::path(paths.conf_ini).parent_path() / mode_folder).lexically_normal().string();
  }
  if (paths.portable) return exe_dir;
  return (XdgFolder("XDG_DATA_HOME", ".local/share") / "quorvex" / "modes").string();
}

ProgramPaths ResolvePaths(const PathOverrides& overrides, const std::string& exe_dir) {
  ProgramPaths paths = ResolveConfIni(overrides, exe_dir);
  paths.modes_dir =
      ResolveModesDir(paths, overrides, exe_dir,
                      ReadIniString(paths.conf_ini, kSettingsSection, "mode_folder", ""));
  return paths;
}

}  // namespace quorvex
