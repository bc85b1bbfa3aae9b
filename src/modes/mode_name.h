// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Whether a user mode may carry a name: its file, the name followed by ".ini", must be a plain
// file of the modes folder, must not be the settings file, and the temporary file of its save
// must fit the file system's name limit too.

#include <cstddef>
#include <string_view>

#include "modes/atomic_file.h"

namespace quorvex {

enum class ModeNameProblem {
  kNone,
  kNotAFileName,  // empty, ".", "..", "conf", or holding '/' or NUL
  kTooLong,       // over kMaxModeNameBytes
};

// The longest name, in bytes, whose file and whose save's temporary file both fit the 255 bytes
// of a file name on the usual Linux file systems.
inline constexpr size_t kMaxModeNameBytes = 255 - 4 - kTempNameExtraBytes;

ModeNameProblem CheckModeName(std::string_view name);
inline bool IsStorableModeName(std::string_view name) {
  return CheckModeName(name) == ModeNameProblem::kNone;
}

}  // namespace quorvex
