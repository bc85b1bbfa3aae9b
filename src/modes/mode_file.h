// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The file of one user mode: "count: N " and then sixteen lines per rule, CR LF line ends, every
// line but a rule's last ending with a blank, and the command with each blank stored as "^".
// The reader is tolerant of white space wherever the writer puts some, of a UTF-8 byte-order
// mark before the count and of keys in any letter case, and stops at the first value that cannot
// be read; what was not read keeps the defaults of a new rule.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/akcja.h"
#include "modes/atomic_file.h"

namespace quorvex {

// The longest command that the format stores.
inline constexpr size_t kMaxCommandLine = 998;
// More rules than this in a count line are taken as this many: a mode of the editor's rows never
// comes near it, and a damaged count must not make millions of rows.
inline constexpr int32_t kMaxModeRules = 1000;

struct ModeFileContents {
  int32_t count = 0;         // rules that the count line announces (capped); 0 when unreadable
  std::vector<Akcja> rules;  // exactly `count` rules
  bool whole = false;        // every rule kept was read, and nothing but blanks is left over
  bool over_cap = false;     // the count line announces more rules than are kept
};

// The command as the format can store it: every white-space character (and NUL) becomes a blank,
// so tabs and line breaks of a several-line command survive as blanks, and the text is cut at
// kMaxCommandLine bytes, not inside a UTF-8 character.
std::string StorableCommandLine(std::string_view command);

std::string ModeFileText(const std::vector<const Akcja*>& rules);
ModeFileContents ParseModeFile(std::string_view text);
// Whether the text, after an optional byte-order mark and white space, starts with "count:":
// what a mode file's first bytes must show.
bool StartsAsModeFile(std::string_view text);

// Saved atomically (atomic_file.h); the old file stays whole when the save fails.
SaveResult SaveModeFile(const std::string& path, const std::vector<const Akcja*>& rules,
                        const FileWriter& writer = SystemFileWriter());
// The rules of ReadModeFile (mode_file_kind.h): a missing file, or one that is no mode file,
// gives a count of 0 and no rules.
ModeFileContents LoadModeFile(const std::string& path);

}  // namespace quorvex
