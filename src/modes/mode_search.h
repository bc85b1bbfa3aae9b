#pragma once

#include <string>
#include <vector>

namespace quorvex {

// The user modes of a folder: every entry whose name ends in ".ini" (any case), except the
// settings file "conf.ini", by name without regard to case, each name less its ".ini".
std::vector<std::string> FindModeNames(const std::string& dir);

// The file of mode `name` in folder `dir`.
std::string ModeFilePath(const std::string& dir, const std::string& name);

}  // namespace quorvex
