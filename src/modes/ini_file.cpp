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

std::string Lower(std::string_view s) {
  std::string lower(s);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  }
  return lower;
}

// The line without its line end.
std::string_view Content(const std::string& line) {
  std::string_view s = line;
  if (!s.empty() && s.back() == '\n') s.remove_suffix(1);
  if (!s.empty() && s.back() == '\r') s.remove_suffix(1);
  return s;
}

// The line without its line end and its leading blanks: enough to tell what kind of line it is,
// which every line of every pass over the file asks.
std::string_view Start(const std::string& line) {
  std::string_view s = Content(line);
  const size_t first = s.find_first_not_of(kBlanks);
  return first == std::string_view::npos ? std::string_view() : s.substr(first);
}

std::optional<std::string_view> SectionName(const std::string& line) {
  const std::string_view s = Start(line);
  if (s.empty() || s.front() != '[') return std::nullopt;
  const size_t close = s.find(']');
  if (close == std::string_view::npos) return std::nullopt;
  return Trim(s.substr(1, close - 1));
}

// The key of a "key=value" line; comments, blank lines and headers have none.
std::optional<std::string_view> KeyName(const std::string& line) {
  const std::string_view s = Start(line);
  if (s.empty() || s.front() == ';' || s.front() == '[') return std::nullopt;
  const size_t eq = s.find('=');
  if (eq == std::string_view::npos) return std::nullopt;
  return Trim(s.substr(0, eq));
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

IniSection FindIniSection(const IniFile& ini, std::string_view section) {
  IniSection found;
  found.ini = &ini;
  const std::string wanted = Lower(section);
  size_t i = 0;
  for (; i < ini.lines.size(); ++i) {
    const auto name = SectionName(ini.lines[i]);
    if (name && name->size() == wanted.size() && Lower(*name) == wanted) break;
  }
  if (i == ini.lines.size()) return found;
  found.found = true;
  found.header = i;
  for (++i; i < ini.lines.size() && !SectionName(ini.lines[i]); ++i) {
    const auto name = KeyName(ini.lines[i]);
    if (name && found.key_lines.emplace(Lower(*name), i).second) found.first_lines.push_back(i);
  }
  found.end = i;
  return found;
}

std::optional<std::string> IniGet(const IniSection& section, std::string_view key) {
  const auto at = section.key_lines.find(Lower(key));
  if (at == section.key_lines.end()) return std::nullopt;
  const std::string_view s = Content(section.ini->lines[at->second]);
  std::string_view v = Trim(s.substr(s.find('=') + 1));
  if (Quoted(v)) v = v.substr(1, v.size() - 2);
  if (v.size() > kMaxIniValueBytes) return std::nullopt;
  return std::string(v);
}

std::optional<std::string> IniGet(const IniFile& ini, std::string_view section,
                                  std::string_view key) {
  return IniGet(FindIniSection(ini, section), key);
}

std::vector<std::string> OverlongIniKeys(const IniFile& ini, std::string_view section) {
  std::vector<std::string> keys;
  const IniSection found = FindIniSection(ini, section);
  // Only the first line of a key counts, as IniGet reads.
  for (const size_t line : found.first_lines) {
    const std::string_view name = *KeyName(ini.lines[line]);
    if (!IniGet(found, name)) keys.emplace_back(name);
  }
  return keys;
}

void IniSet(IniFile& ini, std::string_view section, std::string_view key, std::string_view value) {
  IniSetAll(ini, section, {{key, std::string(value)}});
}

void IniSetAll(IniFile& ini, std::string_view section, const IniKeyValues& keys) {
  const std::string eol = LineEnd(ini);
  IniSection found = FindIniSection(ini, section);
  if (!found.found) {
    if (!ini.lines.empty() && !ini.lines.back().ends_with('\n')) ini.lines.back() += eol;
    ini.lines.push_back("[" + std::string(section) + "]" + eol);
    found.found = true;
    found.header = ini.lines.size() - 1;
    found.end = ini.lines.size();
  }
  // New keys go together after the last line of the section that is not blank, so blank
  // separators stay below them; a key given twice is written where it was first. The line
  // before them gets its line end when the first is appended, as IniSet of each in turn does.
  size_t at = found.end;
  while (at > found.header + 1 && Trim(Content(ini.lines[at - 1])).empty()) --at;
  std::vector<std::string> appended;
  std::unordered_map<std::string, size_t> appended_at;
  for (const auto& [key, value] : keys) {
    const std::string name = Lower(key);
    if (const auto at = found.key_lines.find(name); at != found.key_lines.end()) {
      std::string& line = ini.lines[at->second];
      const std::string_view content = Content(line);
      const std::string_view own_key = Trim(content.substr(0, content.find('=')));
      const size_t indent = content.find_first_not_of(kBlanks);
      line = std::string(content.substr(0, indent)) + std::string(own_key) + "=" +
             ValueText(value) + line.substr(content.size());
      continue;
    }
    if (const auto at = appended_at.find(name); at != appended_at.end()) {
      std::string& line = appended[at->second];
      line = line.substr(0, line.find('=') + 1) + ValueText(value) + eol;
      continue;
    }
    if (appended.empty() && !ini.lines[at - 1].ends_with('\n')) ini.lines[at - 1] += eol;
    appended_at.emplace(name, appended.size());
    appended.push_back(std::string(Trim(key)) + "=" + ValueText(value) + eol);
  }
  if (appended.empty()) return;
  ini.lines.insert(ini.lines.begin() + static_cast<std::ptrdiff_t>(at),
                   std::make_move_iterator(appended.begin()),
                   std::make_move_iterator(appended.end()));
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
