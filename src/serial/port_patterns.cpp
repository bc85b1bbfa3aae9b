// The "ports" key of conf.ini, read the way the platform's profile calls read a key: section and
// key names without regard to case, the first section and key that match, the value trimmed of
// blanks and of one pair of enclosing quotes.

#include <cctype>
#include <fstream>
#include <string_view>

#include "serial/list_ports.h"

namespace {

std::string_view Trim(std::string_view s) {
  const char* blanks = " \t\r\n";
  const size_t begin = s.find_first_not_of(blanks);
  if (begin == std::string_view::npos) return {};
  return s.substr(begin, s.find_last_not_of(blanks) - begin + 1);
}

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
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
  bool seen_main = false;
  std::string line;
  while (std::getline(file, line)) {
    const std::string_view text = Trim(line);
    if (text.starts_with('[')) {
      const size_t close = text.find(']');
      // Only the first section "Main" counts, as with the profile calls.
      if (in_main) return {};
      in_main = !seen_main && close != std::string_view::npos &&
                SameName(Trim(text.substr(1, close - 1)), "Main");
      seen_main = seen_main || in_main;
      continue;
    }
    const size_t eq = text.find('=');
    if (!in_main || eq == std::string_view::npos || !SameName(Trim(text.substr(0, eq)), "ports")) {
      continue;
    }
    std::string_view value = Trim(text.substr(eq + 1));
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
      value = value.substr(1, value.size() - 2);
    }
    return SplitPatterns(value);
  }
  return {};
}
