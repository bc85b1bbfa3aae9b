// SPDX-License-Identifier: GPL-3.0-or-later
#include "modes/text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

#include "modes/atomic_file.h"

namespace quorvex {

namespace {

struct Fd {
  int fd;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

TextFileRead Refused(std::string reason) {
  TextFileRead r;
  r.reason = std::move(reason);
  return r;
}

}  // namespace

TextFileRead ReadRegularFile(const std::string& path, size_t limit) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    // A folder of the path that is a file: no file of that name either.
    if (errno == ENOENT || errno == ENOTDIR) {
      TextFileRead r = Refused("no such file");
      r.missing = true;
      return r;
    }
    return Refused(std::strerror(errno));
  }
  if (!S_ISREG(st.st_mode)) return Refused("it is not a regular file");
  // Checked again on the open file: the name may have been given to a fifo since.
  Fd f{::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY)};
  if (f.fd < 0) return Refused(std::strerror(errno));
  if (::fstat(f.fd, &st) != 0 || !S_ISREG(st.st_mode)) return Refused("it is not a regular file");
  const std::string too_large = "it is larger than " + std::to_string(limit) + " bytes";
  if (size_t(st.st_size) > limit) return Refused(too_large);

  std::string bytes(size_t(st.st_size) + 1, '\0');
  size_t done = 0;
  for (;;) {
    if (done == bytes.size()) {
      // It grew since the stat: read on, up to the limit.
      if (bytes.size() > limit) return Refused(too_large);
      bytes.resize(std::min(limit + 1, bytes.size() * 2 + 4096));
    }
    const ssize_t n = ::read(f.fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Refused(std::strerror(errno));
    if (n == 0) break;
    done += size_t(n);
  }
  if (done > limit) return Refused(too_large);
  bytes.resize(done);
  TextFileRead r;
  r.bytes = std::move(bytes);
  r.modified_ns = int64_t{st.st_mtim.tv_sec} * 1000000000 + st.st_mtim.tv_nsec;
  return r;
}

std::optional<std::string> ReadTextFile(const std::string& path) {
  return ReadRegularFile(path, std::numeric_limits<size_t>::max() / 2).bytes;
}

bool WriteTextFile(const std::string& path, const std::string& bytes) {
  return bool(SaveFileAtomically(path, bytes));
}

}  // namespace quorvex
