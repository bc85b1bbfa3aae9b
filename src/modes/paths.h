// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Where the settings file and the mode files live, as a desktop keeps them:
//   conf.ini   $XDG_CONFIG_HOME/quorvex/conf.ini    (default ~/.config)
//   modes      $XDG_DATA_HOME/quorvex/modes         (default ~/.local/share)
// A portable install keeps everything together: where a conf.ini already sits beside the
// executable and its folder takes a write, that conf.ini is used and the modes live beside it.
// `--config FILE` and `--modes DIR` override, and so does the conf.ini key "mode_folder" (a
// relative folder counts from the folder of conf.ini). Nothing is made here: each folder is made
// by the first save into it.

#include <string>

namespace quorvex {

struct PathOverrides {
  std::string config_file;  // --config FILE; empty: none
  std::string modes_dir;    // --modes DIR; empty: none
};

struct ProgramPaths {
  std::string conf_ini;
  std::string modes_dir;
  bool portable = false;  // the conf.ini beside the executable
};

// `exe_dir` is the folder of the running program (ExecutableDir()); the desktop folders come
// from HOME, XDG_CONFIG_HOME and XDG_DATA_HOME. Reads "mode_folder" from conf.ini.
ProgramPaths ResolvePaths(const PathOverrides& overrides, const std::string& exe_dir);
// The same in two steps, for a caller that reads conf.ini itself: where conf.ini is (modes_dir
// left empty), then the mode folder with the value of its "mode_folder" key.
ProgramPaths ResolveConfIni(const PathOverrides& overrides, const std::string& exe_dir);
std::string ResolveModesDir(const ProgramPaths& paths, const PathOverrides& overrides,
                            const std::string& exe_dir, const std::string& mode_folder);

// The folder of /proc/self/exe.
std::string ExecutableDir();

// Whether a file can be made in `dir`, found by making and removing one: permission bits say
// nothing for root.
bool FolderTakesWrites(const std::string& dir);

}  // namespace quorvex
