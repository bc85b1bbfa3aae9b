// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The program's diagnostics channel: warnings and errors always go to stderr, what the program
// is doing (the chosen backend, each probe, each reconnect) only with --verbose.

#include <mutex>
#include <string_view>

#include "core/diagnostics.h"

namespace quorvex {

struct StderrDiagnostics final : Diagnostics {
  explicit StderrDiagnostics(bool verbose) : verbose(verbose) {}
  void Report(DiagLevel level, std::string_view text) override;

  const bool verbose;
  std::mutex mutex;  // keeps lines from several threads whole
};

// Drops everything: for tests and tools that have nobody to tell.
struct NullDiagnostics final : Diagnostics {
  void Report(DiagLevel, std::string_view) override {}
};

}  // namespace quorvex
