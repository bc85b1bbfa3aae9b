// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The first versions kept the user modes in the working folder. Their mode files found there are
// offered once for moving into the mode folder, never moved without asking; conf.ini remembers
// that the offer was made.

#include <optional>
#include <string>
#include <vector>

#include "modes/atomic_file.h"

namespace quorvex {

// The mode files of `working_dir` (either case of ".ini", not conf.ini, only files that are
// modes), as paths; none when it is the mode folder itself.
std::vector<std::string> FindOldModeFiles(const std::string& working_dir,
                                          const std::string& modes_dir);

// What to offer at start-up: the old mode files, unless conf.ini says they were offered before.
std::vector<std::string> OldModesToOffer(const std::string& conf_ini,
                                         const std::string& working_dir,
                                         const std::string& modes_dir);
// Remembers in conf.ini that the offer was made, whatever the answer.
SaveResult MarkOldModesOffered(const std::string& conf_ini);

// Moves one old mode file into `modes_dir` (made when missing), never over a file already
// there; the reason when it stays where it is.
std::optional<std::string> MoveOldModeFile(const std::string& path, const std::string& modes_dir);

}  // namespace quorvex
