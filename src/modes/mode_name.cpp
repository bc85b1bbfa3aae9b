// SPDX-License-Identifier: GPL-3.0-or-later
#include "modes/mode_name.h"

namespace quorvex {

ModeNameProblem CheckModeName(std::string_view name) {
  if (name.empty() || name == "." || name == ".." || name == "conf") {
    return ModeNameProblem::kNotAFileName;
  }
  if (name.find('/') != std::string_view::npos) return ModeNameProblem::kNotAFileName;
  if (name.find('\0') != std::string_view::npos) return ModeNameProblem::kNotAFileName;
  if (name.size() > kMaxModeNameBytes) return ModeNameProblem::kTooLong;
  return ModeNameProblem::kNone;
}

}  // namespace quorvex
