// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/stderr_diagnostics.h"

#include <cstdio>

namespace quorvex {

void StderrDiagnostics::Report(DiagLevel level, std::string_view text) {
  if (level == DiagLevel::kInfo && !verbose) return;
  const char* prefix = level == DiagLevel::kError     ? "error: "
                       : level == DiagLevel::kWarning ? "warning: "
                                                      : "";
  std::lock_guard lock(mutex);
  std::fprintf(stderr, "quorvex: %s%.*s\n", prefix, static_cast<int>(text.size()), text.data());
}

}  // namespace quorvex
