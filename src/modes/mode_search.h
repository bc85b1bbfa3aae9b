// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "modes/mode_file_kind.h"

namespace quorvex {

// Why a file was left out of the mode list, for the diagnostics.
using ModeSearchReport = std::function<void(std::string_view)>;

// The entries of a folder whose names end in ".ini" in any case, but "conf.ini", sorted by name
// without regard to case, an exact ".ini" before other cases of the same name.
std::vector<std::string> ModeFileNames(const std::string& dir);

struct ModeEntry {
  std::string name;  // the file's name less its ".ini"
  ModeFileKind kind = ModeFileKind::kWhole;
};

// The user modes of a folder: every entry whose name ends in ".ini" (any case), except the
// settings file "conf.ini", that is a mode file (mode_file_kind.h), by name without regard to
// case, each name less its ".ini", with what its file was found to be. A name found twice (a.ini
// and a.INI) is listed once. One listing of the folder and one read of each file.
std::vector<ModeEntry> FindModes(const std::string& dir, const ModeSearchReport& report = {});
// The names of FindModes.
std::vector<std::string> FindModeNames(const std::string& dir, const ModeSearchReport& report = {});

// The file of mode `name` in folder `dir`: an existing file whose suffix is ".ini" in any case,
// else the name followed by ".ini".
std::string ModeFilePath(const std::string& dir, const std::string& name);

}  // namespace quorvex
