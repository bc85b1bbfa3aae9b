// SPDX-License-Identifier: GPL-3.0-or-later
#include "modes/mode_file_kind.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace quorvex {

namespace {

struct Fd {
  int fd;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

// Up to `limit` bytes from the start; false on a read error.
bool ReadUpTo(int fd, size_t limit, std::string& out) {
  out.resize(limit);
  size_t done = 0;
  while (done < limit) {
    const ssize_t n = ::read(fd, out.data() + done, limit - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    done += size_t(n);
  }
  out.resize(done);
  return true;
}

ModeFileRead NotAMode(std::string reason) {
  ModeFileRead r;
  r.reason = std::move(reason);
  return r;
}

}  // namespace

ModeFileRead ReadModeFile(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) return {ModeFileKind::kWhole, {}, {}};
    return NotAMode(std::strerror(errno));
  }
  if (!S_ISREG(st.st_mode)) return NotAMode("not a regular file");
  // Non-blocking, should the file have turned into a fifo since; fstat checks it again.
  Fd f{::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY)};
  if (f.fd < 0) return NotAMode(std::strerror(errno));
  if (::fstat(f.fd, &st) != 0 || !S_ISREG(st.st_mode)) return NotAMode("not a regular file");

  std::string text;
  if (!ReadUpTo(f.fd, kModeFileHeadBytes, text)) return NotAMode(std::strerror(errno));
  if (StartsAsModeFile(text) && size_t(st.st_size) <= kMaxModeFileBytes) {
    std::string rest;
    if (!ReadUpTo(f.fd, kMaxModeFileBytes + 1 - text.size(), rest)) {
      return {ModeFileKind::kUnreadable, {}, std::strerror(errno)};
    }
    text += rest;
  }
  // It may have grown since the stat.
  return ClassifyModeText(text, std::max(size_t(st.st_size), text.size()));
}

ModeFileRead ClassifyModeText(std::string_view text, size_t file_size) {
  if (!StartsAsModeFile(text.substr(0, kModeFileHeadBytes))) return NotAMode("not a mode file");
  if (file_size > kMaxModeFileBytes || text.size() > kMaxModeFileBytes) {
    return {ModeFileKind::kTooLarge, {}, {}};
  }
  ModeFileRead r;
  r.contents = ParseModeFile(text);
  r.kind = !r.contents.whole     ? ModeFileKind::kUnreadable
           : r.contents.over_cap ? ModeFileKind::kReadOnly
                                 : ModeFileKind::kWhole;
  return r;
}

std::string_view ModeMark(ModeFileKind kind) {
  switch (kind) {
    case ModeFileKind::kReadOnly:
      return " (read-only)";
    case ModeFileKind::kUnreadable:
      return " (unreadable)";
    case ModeFileKind::kTooLarge:
      return " (too large)";
    case ModeFileKind::kNotAMode:
    case ModeFileKind::kWhole:
      break;
  }
  return {};
}

}  // namespace quorvex
