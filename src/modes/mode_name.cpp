// SPDX-License-Identifier: GPL-3.0-or-later
#include "modes/mode_name.h"

namespace quorvex {

namespace {

constexpr size_t kMaxFileName = 255;  // NAME_MAX of the usual Linux file systems
constexpr std::string_view kSuffix = ".ini";

}  // namespace

bool IsStorableModeName(std::string_view name) {
  if (name.empty() || name == "." || name == ".." || name == "conf") return false;
  if (name.find('/') != std::string_view::npos) return false;
  if (name.find('\0') != std::string_view::npos) return false;
  return name.size() + kSuffix.size() <= kMaxFileName;
}

}  // namespace quorvex
