// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Diagnostics that keep every report, for tests that check what the program told.

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "core/diagnostics.h"

namespace quorvex {

struct RecordingDiagnostics final : Diagnostics {
  void Report(DiagLevel, std::string_view text) override {
    std::lock_guard lock(mutex);
    lines.emplace_back(text);
  }
  std::vector<std::string> Lines() {
    std::lock_guard lock(mutex);
    return lines;
  }
  // How many reports contain `part`.
  int Count(std::string_view part) {
    std::lock_guard lock(mutex);
    int count = 0;
    for (const std::string& line : lines) count += line.find(part) != std::string::npos;
    return count;
  }

  std::mutex mutex;  // guards lines: the controller's threads report, the test reads
  std::vector<std::string> lines;
};

}  // namespace quorvex
