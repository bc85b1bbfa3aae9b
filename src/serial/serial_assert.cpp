// SPDX-License-Identifier: GPL-3.0-or-later
#include "serial/serial_assert.h"

#include <cstdio>
#include <cstring>

namespace quorvex {

void ReportAssertion(const AssertionSink& sink, const char* expression, const char* source_path,
                     int line) {
  if (!sink) return;
  const char* slash = std::strrchr(source_path, '/');
  const char* file_name = slash != nullptr ? slash + 1 : source_path;
  char text[512];
  std::snprintf(text, sizeof text, "Assert: %s in %s at line %d", expression, file_name, line);
  sink(text);
}

}  // namespace quorvex
