#pragma once

// The file of one user mode: "count: N " and then sixteen lines per rule, CR LF line ends, every
// line but a rule's last ending with a blank, and the command with each blank stored as "^".
// The reader is tolerant of white space wherever the writer puts some and stops at the first
// value that cannot be read; what was not read keeps the defaults of a new rule.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/akcja.h"

namespace quorvex {

// The longest command that the format stores.
inline constexpr size_t kMaxCommandLine = 998;
// More rules than this in a count line are taken as this many: a mode of the editor's rows never
// comes near it, and a damaged count must not make millions of rows.
inline constexpr int32_t kMaxModeRules = 1000;

struct ModeFileContents {
  int32_t count = 0;         // rules that the count line announces (capped); 0 when unreadable
  std::vector<Akcja> rules;  // exactly `count` rules
};

// The command as the format can store it: every white-space character (and NUL) becomes a blank,
// so tabs and line breaks of a several-line command survive as blanks, and the text is cut at
// kMaxCommandLine bytes, not inside a UTF-8 character.
std::string StorableCommandLine(std::string_view command);

std::string ModeFileText(const std::vector<const Akcja*>& rules);
ModeFileContents ParseModeFile(std::string_view text);

// False, with nothing written, when the file cannot be created.
bool SaveModeFile(const std::string& path, const std::vector<const Akcja*>& rules);
// A missing or unreadable file gives a count of 0 and no rules.
ModeFileContents LoadModeFile(const std::string& path);

}  // namespace quorvex
