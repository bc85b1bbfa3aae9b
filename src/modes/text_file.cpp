// SPDX-License-Identifier: GPL-3.0-or-later
#include "modes/text_file.h"

#include <cstdio>
#include <memory>

#include "modes/atomic_file.h"

namespace quorvex {

namespace {
struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;
}  // namespace

std::optional<std::string> ReadTextFile(const std::string& path) {
  FilePtr f(std::fopen(path.c_str(), "rb"));
  if (!f) return std::nullopt;
  std::string bytes;
  char chunk[8192];
  for (;;) {
    const size_t n = std::fread(chunk, 1, sizeof chunk, f.get());
    bytes.append(chunk, n);
    if (n < sizeof chunk) break;
  }
  // A directory opens on Linux but fails to read: that is an unreadable file too.
  if (std::ferror(f.get())) return std::nullopt;
  return bytes;
}

bool WriteTextFile(const std::string& path, const std::string& bytes) {
  return bool(SaveFileAtomically(path, bytes));
}

}  // namespace quorvex
