// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A small INI layer in the manner of the private-profile calls: one key of one section is read
// with a default or written in place. Every other line of the file (unknown keys, comments,
// blank lines, their order and their line ends) stays byte for byte as it was. Section and key
// names match without regard to case; the first matching section and key count.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "modes/atomic_file.h"

namespace quorvex {

struct IniFile {
  std::vector<std::string> lines;  // each with its own line end, if it had one
};

IniFile ParseIni(std::string_view text);
std::string IniText(const IniFile& ini);

// Longer values are no setting that the program writes: they are refused as if missing, so that
// a damaged or hostile file cannot cost minutes of work or fill the window.
inline constexpr size_t kMaxIniValueBytes = 4096;

// One section found in one pass over the file, with the first line of each of its keys, so
// that reading many keys costs one pass rather than one for each. It points into `ini`, which
// must outlive it and stay as it was.
struct IniSection {
  const IniFile* ini = nullptr;
  bool found = false;
  size_t header = 0;                                  // index of the header line
  size_t end = 0;                                     // one past its last line
  std::unordered_map<std::string, size_t> key_lines;  // lower-case key: its first line
  std::vector<size_t> first_lines;                    // each key's first line, in file order
};
IniSection FindIniSection(const IniFile& ini, std::string_view section);

// The value of `key` in `section`, trimmed of blanks and of one pair of enclosing quotes;
// nothing when the section or the key is missing, or the value is over kMaxIniValueBytes.
std::optional<std::string> IniGet(const IniSection& section, std::string_view key);
std::optional<std::string> IniGet(const IniFile& ini, std::string_view section,
                                  std::string_view key);
// Rewrites the key's line, or appends the key to the end of its section, or appends the section
// to the file. A value with blanks at either end or enclosing quotes is written quoted so that it
// reads back as it was; line feeds are left out of the value, since they would split the line.
void IniSet(IniFile& ini, std::string_view section, std::string_view key, std::string_view value);
// IniSet of each key in turn, in one pass over the file: keys appended keep their order.
using IniKeyValues = std::vector<std::pair<std::string_view, std::string>>;
void IniSetAll(IniFile& ini, std::string_view section, const IniKeyValues& keys);

// One key from a file, like the platform's profile read: `def` when the file, the section or the
// key is missing.
std::string ReadIniString(const std::string& path, std::string_view section, std::string_view key,
                          std::string_view def);
// One key into a file, created when missing; an error when the file cannot be read or written.
SaveResult WriteIniString(const std::string& path, std::string_view section, std::string_view key,
                          std::string_view value, const FileWriter& writer = SystemFileWriter());

// The keys of `section` whose values IniGet refuses as too long, in file order.
std::vector<std::string> OverlongIniKeys(const IniFile& ini, std::string_view section);

// A whole file for several reads or writes; a missing file is an empty one. Nothing when the
// file exists but cannot be read (no regular file, over kMaxTextFileBytes, no permission), so
// that a later save cannot wipe what it could not see; `why`, when given, then says why.
std::optional<IniFile> LoadIniFile(const std::string& path, std::string* why = nullptr);
// Saved atomically (atomic_file.h), with the folders it needs made first. A file without any
// write permission is the user's wish that it stays: it is refused and left as it is.
SaveResult SaveIniFile(const std::string& path, const IniFile& ini,
                       const FileWriter& writer = SystemFileWriter());

}  // namespace quorvex
