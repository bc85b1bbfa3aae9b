// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What a file in the mode folder is, found by reading as little of it as that takes, and so
// what may be done with it. Only a mode that reads in full is ever written again: anything else
// would come back cut down or overwritten.

#include <cstddef>
#include <string>
#include <string_view>

#include "modes/mode_file.h"

namespace quorvex {

// A mode of the most rules kept is about 300 KB.
inline constexpr size_t kMaxModeFileBytes = size_t(1) << 20;
// Enough to see the count line behind a byte-order mark and some blank lines.
inline constexpr size_t kModeFileHeadBytes = 256;

enum class ModeFileKind {
  kNotAMode,    // no regular file once links are followed, or its text starts otherwise
  kWhole,       // read in full (a missing file too: a mode without rules); written when changed
  kReadOnly,    // more rules than are kept: the kept rules work, the file is never written
  kUnreadable,  // a mode file that does not read in full; never written
  kTooLarge,    // over kMaxModeFileBytes; only its first bytes read, never written
};

struct ModeFileRead {
  ModeFileKind kind = ModeFileKind::kNotAMode;
  ModeFileContents contents;  // rules only for kWhole, kReadOnly and kUnreadable
  std::string reason;         // why a file is no mode, for the diagnostics
};

// What the text of a whole file is; the text of a file over kMaxModeFileBytes is its start.
ModeFileRead ClassifyModeText(std::string_view text, size_t file_size);

// Never opens what is not a regular file (a device, a fifo, a socket), and reads at most the
// head of a file that does not start as a mode file or is too large.
ModeFileRead ReadModeFile(const std::string& path);

inline bool IsWritable(ModeFileKind kind) {
  return kind == ModeFileKind::kWhole;
}

// The mark after a mode's name in the list: "", " (read-only)", " (unreadable)", " (too large)".
std::string_view ModeMark(ModeFileKind kind);

}  // namespace quorvex
