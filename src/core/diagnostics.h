// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <string_view>
namespace quorvex {
enum class DiagLevel { kInfo, kWarning, kError };
struct Diagnostics {
  virtual ~Diagnostics() = default;
  virtual void Report(DiagLevel level, std::string_view text) = 0;
};
}  // namespace quorvex
