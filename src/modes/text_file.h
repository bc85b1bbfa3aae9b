// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>

namespace quorvex {

// Whole files as bytes, with no line-end translation: the formats decide their line ends.

// The file's bytes, or nothing when it cannot be opened or read.
std::optional<std::string> ReadTextFile(const std::string& path);
// Saves the bytes as the file, atomically (atomic_file.h); false when any step fails.
bool WriteTextFile(const std::string& path, const std::string& bytes);

}  // namespace quorvex
