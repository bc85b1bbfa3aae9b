#pragma once

// Command lines of user rules, started as new processes. The text is split into words as a
// shell would split it, and the first word is looked up on PATH; nothing else of a shell
// happens: no variables, globs, redirections, pipes or command separators.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvex {

// Words of a command line: blanks separate words; single quotes keep everything up to the next
// single quote; double quotes keep everything, a backslash escaping only $ ` " \ and a line
// break there; outside quotes a backslash keeps the next character, and a backslash before a
// line break removes both. Nothing when a quote is not closed.
std::optional<std::vector<std::string>> SplitCommandLine(std::string_view text);

// Starts the command without waiting for it; a thread of its own reaps it when it ends. False
// when the text holds no words, cannot be split or the program cannot be started.
bool RunCommandLine(const std::string& text);

}  // namespace quorvex
