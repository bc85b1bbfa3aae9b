// SPDX-License-Identifier: GPL-3.0-or-later
#include <string_view>

#include "serial/list_ports.h"

namespace quorvex {

std::vector<std::string> SplitPortPatterns(std::string_view value) {
  constexpr std::string_view kBlanks = " \t\r\n\v\f";
  std::vector<std::string> patterns;
  while (true) {
    const size_t end = value.find(';');
    const std::string_view part = value.substr(0, end);
    const size_t first = part.find_first_not_of(kBlanks);
    if (first != std::string_view::npos) {
      patterns.emplace_back(part.substr(first, part.find_last_not_of(kBlanks) - first + 1));
    }
    if (end == std::string_view::npos) return patterns;
    value.remove_prefix(end + 1);
  }
}

}  // namespace quorvex
