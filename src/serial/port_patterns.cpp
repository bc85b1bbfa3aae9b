// The "ports" key of conf.ini, read the way the settings' INI layer reads a key (and the
// platform's profile calls before it): section and key names without regard to case, the first
// section and key that match, the value trimmed of blanks and of one pair of enclosing quotes.

#include <fstream>
#include <optional>
#include <string_view>

#include "serial/list_ports.h"

namespace {

constexpr std::string_view kBlanks = " \t\r\n\v\f";

std::string_view Trim(std::string_view s) {
  const size_t begin = s.find_first_not_of(kBlanks);
  if (begin == std::string_view::npos) return {};
  return s.substr(begin, s.find_last_not_of(kBlanks) - begin + 1);
}

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
  for (size_t i = 0; i < a.size(); ++i) {
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// The name of a "[name]" line; other lines have none.
std::optional<std::string_view> SectionName(std::string_view line) {
  if (!line.starts_with('[')) return std::nullopt;
  const size_t close = line.find(']');
  if (close == std::string_view::npos) return std::nullopt;
  return Trim(line.substr(1, close - 1));
}

bool Quoted(std::string_view v) {
  return v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.front() == v.back();
}

std::vector<std::string> SplitPatterns(std::string_view value) {
  std::vector<std::string> patterns;
  while (true) {
    const size_t end = value.find(';');
    const std::string_view pattern = Trim(value.substr(0, end));
    if (!pattern.empty()) patterns.emplace_back(pattern);
    if (end == std::string_view::npos) return patterns;
    value.remove_prefix(end + 1);
  }
}

}  // namespace

std::vector<std::string> ReadPortPatterns(const std::string& conf_ini_path) {
  std::ifstream file(conf_ini_path, std::ios::binary);
  bool in_main = false;
  std::string raw;
  while (std::getline(file, raw)) {
    const std::string_view line = Trim(raw);
    if (const auto section = SectionName(line)) {
      if (in_main) return {};  // the first "Main" ended without the key
      in_main = SameName(*section, "Main");
      continue;
    }
    if (!in_main || line.starts_with(';') || line.starts_with('[')) continue;
    const size_t eq = line.find('=');
    if (eq == std::string_view::npos || !SameName(Trim(line.substr(0, eq)), "ports")) continue;
    std::string_view value = Trim(line.substr(eq + 1));
    if (Quoted(value)) value = value.substr(1, value.size() - 2);
    return SplitPatterns(value);
  }
  return {};
}
