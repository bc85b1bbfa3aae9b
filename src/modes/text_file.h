#pragma once

#include <optional>
#include <string>

namespace quorvex {

// Whole files as bytes, with no line-end translation: the formats decide their line ends.

// The file's bytes, or nothing when it cannot be opened or read.
std::optional<std::string> ReadTextFile(const std::string& path);
// Creates or truncates the file and writes the bytes; false when any step fails.
bool WriteTextFile(const std::string& path, const std::string& bytes);

}  // namespace quorvex
