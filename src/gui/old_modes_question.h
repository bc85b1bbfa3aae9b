// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The question whether the mode files that the first versions kept in the working folder move
// into the mode folder. It does not hold up the window's loop, and with it the connection: the
// answer comes later, to `moved`.

#include <functional>
#include <string>
#include <vector>

class QWidget;

namespace quorvex {

// Opens the question over `parent` and returns at once. A yes moves each file (old_modes.h) and
// then gives `moved` the names of the modes moved, for the mode list; a file that could not move
// goes to `show_error` with its reason.
void AskToMoveOldModes(QWidget* parent, const std::vector<std::string>& files,
                       const std::string& modes_dir,
                       std::function<void(const std::vector<std::string>& names)> moved,
                       std::function<void(const std::string& text)> show_error);

}  // namespace quorvex
