// SPDX-License-Identifier: GPL-3.0-or-later
// Arbitrary bytes as port names: the natural order of names is a strict order, as std::sort
// needs, and splitting a "ports" value gives trimmed, non-empty patterns.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "serial/list_ports.h"
#include "serial/natural_less.h"

using namespace quorvex;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  for (const std::string& pattern : SplitPortPatterns(text)) {
    if (pattern.empty() || pattern.find(';') != std::string::npos) std::abort();
    if (pattern.front() == ' ' || pattern.back() == ' ') std::abort();
  }
  const std::string_view a(text.data(), size / 3);
  const std::string_view b(text.data() + size / 3, size / 3);
  const std::string_view c(text.data() + 2 * (size / 3), size - 2 * (size / 3));
  for (const auto& [x, y] : {std::pair{a, b}, std::pair{b, c}, std::pair{a, c}}) {
    if (NaturalLess(x, x)) std::abort();
    if (NaturalLess(x, y) && NaturalLess(y, x)) std::abort();
    if (x != y && !NaturalLess(x, y) && !NaturalLess(y, x)) std::abort();
  }
  if (NaturalLess(a, b) && NaturalLess(b, c) && !NaturalLess(a, c)) std::abort();
  if (NaturalLess(c, b) && NaturalLess(b, a) && !NaturalLess(c, a)) std::abort();
  return 0;
}
