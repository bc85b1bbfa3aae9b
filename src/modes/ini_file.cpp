// SPDX-License-Identifier: GPL-3.0-or-later
#include "modes/ini_file.h"

#include <sys/stat.h>

#include <filesystem>
#include <system_error>

#include "modes/text_file.h"

namespace quorvex {

namespace {

constexpr std::string_view kBlanks = " \t\r\n\v\f";

std::string_view Trim(std::string_view s) {
  const size_t first = s.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(kBlanks) - first + 1);
}

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// The line without its line end.
std::string_view Content(const std::string& line) {
  std::string_view s = line;
  if (!s.empty() && s.back() == '\n') s.remove_suffix(1);
  if (!s.empty() && s.back() == '\r') s.remove_suffix(1);
  return s;
}

std::optional<std::string_view> SectionName(const std::string& line) {
  const std::string_view s = Trim(Content(line));
  if (s.empty() || s.front() != '[') return std::nullopt;
  const size_t close = s.find(']');
  if (close == std::string_view::npos) return std::nullopt;
  return Trim(s.substr(1, close - 1));
}

// The key of a "key=value" line; comments, blank lines and headers have none.
std::optional<std::string_view> KeyName(const std::string& line) {
  const std::string_view s = Trim(Content(line));
  if (s.empty() || s.front() == ';' || s.front() == '[') return std::nullopt;
  const size_t eq = s.find('=');
  if (eq == std::string_view::npos) return std::nullopt;
  return Trim(s.substr(0, eq));
}

struct SectionSpan {
  size_t header;  // index of the header line
  size_t end;     // one past its last line
};

std::optional<SectionSpan> FindSection(const IniFile& ini, std::string_view section) {
  for (size_t i = 0; i < ini.lines.size(); ++i) {
    const auto name = SectionName(ini.lines[i]);
    if (!name || !SameName(*name, section)) continue;
    size_t end = i + 1;
    while (end < ini.lines.size() && !SectionName(ini.lines[end])) ++end;
    return SectionSpan{i, end};
  }
  return std::nullopt;
}

std::optional<size_t> FindKey(const IniFile& ini, const SectionSpan& span, std::string_view key) {
  for (size_t i = span.header + 1; i < span.end; ++i) {
    const auto name = KeyName(ini.lines[i]);
    if (name && SameName(*name, key)) return i;
  }
  return std::nullopt;
}

bool IsQuote(char c) {
  return c == '"' || c == '\'';
}

bool Quoted(std::string_view v) {
  return v.size() >= 2 && IsQuote(v.front()) && v.front() == v.back();
}

// The file's own line end, so that appended lines match the rest; CR LF for a new file, as the
// files of the original platform have.
std::string LineEnd(const IniFile& ini) {
  for (const std::string& line : ini.lines) {
    if (!line.ends_with('\n')) continue;
    return line.size() >= 2 && line[line.size() - 2] == '\r' ? "\r\n" : "\n";
  }
  return "\r\n";
}

std::string ValueText(std::string_view value) {
  // A line feed would split the line and corrupt the file; a carriage return survives, since
  // only the one before the line feed belongs to the line end (and quotes keep it at an end).
  std::string v;
  for (char c : value) {
    if (c != '\n') v += c;
  }
  const bool needs_quotes =
      !v.empty() && (kBlanks.find(v.front()) != std::string_view::npos ||
                     kBlanks.find(v.back()) != std::string_view::npos || Quoted(v));
  return needs_quotes ? '"' + v + '"' : v;
}

}  // namespace

IniFile ParseIni(std::string_view text) {
  IniFile ini;
  while (!text.empty()) {
    const size_t nl = text.find('\n');
    const size_t len = nl == std::string_view::npos ? text.size() : nl + 1;
    ini.lines.emplace_back(text.substr(0, len));
    text.remove_prefix(len);
  }
  return ini;
}

std::string IniText(const IniFile& ini) {
  std::string text;
  for (const std::string& line : ini.lines) text += line;
  return text;
}

std::optional<std::string> IniGet(const IniFile& ini, std::string_view section,
                                  std::string_view key) {
  const auto span = FindSection(ini, section);
  if (!span) return std::nullopt;
  const auto at = FindKey(ini, *span, key);
  if (!at) return std::nullopt;
  const std::string_view s = Content(ini.lines[*at]);
  std::string_view v = Trim(s.substr(s.find('=') + 1));
  if (Quoted(v)) v = v.substr(1, v.size() - 2);
  if (v.size() > kMaxIniValueBytes) return std::nullopt;
  return std::string(v);
}

std::vector<std::string> OverlongIniKeys(const IniFile& ini, std::string_view section) {
  std::vector<std::string> keys;
  const auto span = FindSection(ini, section);
  if (!span) return keys;
  for (size_t i = span->header + 1; i < span->end; ++i) {
    const auto name = KeyName(ini.lines[i]);
    if (!name) continue;
    // Only the first line of a key counts, as IniGet reads.
    if (FindKey(ini, *span, *name) != i) continue;
    if (!IniGet(ini, section, *name)) keys.emplace_back(*name);
  }
  return keys;
}

void IniSet(IniFile& ini, std::string_view section, std::string_view key, std::string_view value) {
  const std::string eol = LineEnd(ini);
  const std::string text = std::string(Trim(key)) + "=" + ValueText(value);
  auto span = FindSection(ini, section);
  if (!span) {
    if (!ini.lines.empty() && !ini.lines.back().ends_with('\n')) ini.lines.back() += eol;
    ini.lines.push_back("[" + std::string(section) + "]" + eol);
    span = SectionSpan{ini.lines.size() - 1, ini.lines.size()};
  }
  if (const auto at = FindKey(ini, *span, key)) {
    std::string& line = ini.lines[*at];
    const std::string_view content = Content(line);
    const std::string_view own_key = Trim(content.substr(0, content.find('=')));
    const size_t indent = content.find_first_not_of(kBlanks);
    line = std::string(content.substr(0, indent)) + std::string(own_key) + "=" + ValueText(value) +
           line.substr(content.size());
    return;
  }
  // After the last line of the section that is not blank, so blank separators stay below it.
  size_t at = span->end;
  while (at > span->header + 1 && Trim(Content(ini.lines[at - 1])).empty()) --at;
  if (!ini.lines[at - 1].ends_with('\n')) ini.lines[at - 1] += eol;
  ini.lines.insert(ini.lines.begin() + static_cast<std::ptrdiff_t>(at), text + eol);
}

std::optional<IniFile> LoadIniFile(const std::string& path, std::string* why) {
  TextFileRead read = ReadRegularFile(path);
  if (read.bytes) return ParseIni(*read.bytes);
  if (read.missing) return IniFile{};
  if (why) *why = read.reason;
  return std::nullopt;
}

SaveResult SaveIniFile(const std::string& path, const IniFile& ini, const FileWriter& writer) {
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 0222) == 0) {
    return {SaveError{path, "it is read-only; left as it is"}};
  }
  if (const auto parent = std::filesystem::path(path).parent_path(); !parent.empty()) {
    if (SaveResult made = MakeFolder(parent.string()); !made) return made;
  }
  return SaveFileAtomically(path, IniText(ini), writer);
}

std::string ReadIniString(const std::string& path, std::string_view section, std::string_view key,
                          std::string_view def) {
  const auto text = ReadRegularFile(path).bytes;
  if (!text) return std::string(def);
  const auto value = IniGet(ParseIni(*text), section, key);
  return value ? *value : std::string(def);
}

SaveResult WriteIniString(const std::string& path, std::string_view section, std::string_view key,
                          std::string_view value, const FileWriter& writer) {
  std::string why;
  auto ini = LoadIniFile(path, &why);
  if (!ini) return {SaveError{path, "it cannot be read (" + why + "); left as it is"}};
  IniSet(*ini, section, key, value);
  return SaveIniFile(path, *ini, writer);
}

}  // namespace quorvex
