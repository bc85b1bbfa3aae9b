// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <string>

namespace quorvex {

// Where the serial layer's assertion reports go: the window shows them in a message box titled
// "Assert"; tests record them. Execution goes on after a report in every case.
using AssertionSink = std::function<void(const std::string& text)>;

// Reports "Assert: <expression> in <file name> at line <line>" to the sink, if there is one.
void ReportAssertion(const AssertionSink& sink, const char* expression, const char* source_path,
                     int line);

}  // namespace quorvex
