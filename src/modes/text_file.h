// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace quorvex {

// Whole files as bytes, with no line-end translation: the formats decide their line ends.

// The most that a settings file is read to: a link to an endless device must not fill memory.
inline constexpr size_t kMaxTextFileBytes = size_t(1) << 20;

struct TextFileRead {
  std::optional<std::string> bytes;  // nothing when the file is missing or cannot be used
  bool missing = false;              // no file of that name (a dangling link too)
  std::string reason;                // why it cannot be used, for the user
  int64_t modified_ns = -1;          // the file's modification time when read, in ns
};

// Reads a regular file of at most `limit` bytes. Anything else (a device, a fifo, a socket, a
// folder) is never read, and it is opened without blocking, so a fifo cannot hold up the caller.
TextFileRead ReadRegularFile(const std::string& path, size_t limit = kMaxTextFileBytes);

// The file's bytes, or nothing when it cannot be read as ReadRegularFile reads it, of any size.
std::optional<std::string> ReadTextFile(const std::string& path);
// Saves the bytes as the file, atomically (atomic_file.h); false when any step fails.
bool WriteTextFile(const std::string& path, const std::string& bytes);

}  // namespace quorvex
