// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the window says while no device is connected: which kinds of device the program can use
// and how to start each, as the registry lists them (only the kind chosen in the Device box when
// one is), which ports it searched, and where the guides are; and the fix for a port that may not
// be opened.

#include <QString>
#include <string>
#include <utility>
#include <vector>

namespace quorvex {

struct SearchFacts {
  std::string device = "auto";     // the Device box: auto or a device's name
  std::vector<std::string> ports;  // the free ports of the last search round
  std::vector<std::pair<std::string, std::string>> unavailable;  // the others, with why
};

// The hint as rich text, each guide a link into `guide_dir`.
QString SearchHintText(const SearchFacts& facts, const QString& guide_dir);

// Whether `reason` (a port's, or an open's failure) is a permission the user lacks.
bool IsPermissionDenied(const std::string& reason);

// The folder of the guides: the installed copies beside the program's prefix
// (<prefix>/share/doc/quorvex) when there, else docs/ of the checkout it was built from, else
// the system's.
QString GuideFolder(const std::string& exe_dir);

// The path of the guide `file` in `guide_dir`.
QString GuidePath(const QString& guide_dir, const char* file);

}  // namespace quorvex
