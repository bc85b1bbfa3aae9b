#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvex {

// Why a file was left out of the mode list, for the diagnostics.
using ModeSearchReport = std::function<void(std::string_view)>;

// The user modes of a folder: every entry whose name ends in ".ini" (any case), except the
// settings file "conf.ini", that is a mode file (mode_file_kind.h), by name without regard to
// case, each name less its ".ini". A name found twice (a.ini and a.INI) is listed once.
std::vector<std::string> FindModeNames(const std::string& dir, const ModeSearchReport& report = {});

// The file of mode `name` in folder `dir`: an existing file whose suffix is ".ini" in any case,
// else the name followed by ".ini".
std::string ModeFilePath(const std::string& dir, const std::string& name);

// The mode files that an older version kept in the working folder, as paths, for offering to
// move them into the mode folder; none when the two are the same folder.
std::vector<std::string> FindOldModeFiles(const std::string& working_dir,
                                          const std::string& modes_dir);
// Moves one of them into `modes_dir` (made when missing), never over a file already there; the
// reason when it stays where it is.
std::optional<std::string> MoveOldModeFile(const std::string& path, const std::string& modes_dir);

}  // namespace quorvex
