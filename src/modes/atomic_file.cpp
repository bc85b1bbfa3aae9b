// SPDX-License-Identifier: GPL-3.0-or-later
#include "modes/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace quorvex {

namespace fs = std::filesystem;

namespace {

std::string ErrnoText(int err) {
  return std::strerror(err);
}

// Closes the temporary file and removes it unless it was renamed into place.
struct TempFile {
  int fd = -1;
  std::string path;
  bool kept = false;
  ~TempFile() {
    if (fd >= 0) ::close(fd);
    if (!kept && !path.empty()) ::unlink(path.c_str());
  }
};

// The file that a save of `path` replaces: the end of its chain of links, if it is one.
fs::path SaveTarget(const std::string& path) {
  std::error_code ec;
  if (fs::is_symlink(path, ec)) {
    const fs::path target = fs::weakly_canonical(path, ec);
    if (!ec) return target;
  }
  return path;
}

}  // namespace

std::string SaveError::Text() const {
  return "Cannot save " + path + ": " + reason;
}

const FileWriter& SystemFileWriter() {
  static const FileWriter writer{
      [](int fd, const char* data, size_t size) { return ::write(fd, data, size); }};
  return writer;
}

SaveResult MakeFolder(const std::string& dir) {
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) return {SaveError{dir, ec.message()}};
  return {};
}

SaveResult SaveFileAtomically(const std::string& path, std::string_view bytes,
                              const FileWriter& writer) {
  auto failed = [&path](int err) { return SaveResult{SaveError{path, ErrnoText(err)}}; };
  const fs::path target = SaveTarget(path);
  const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
  // The new file keeps the old one's permissions; a first save gets the usual 0644.
  struct stat old {};
  const bool existed = ::stat(target.c_str(), &old) == 0;
  if (existed && S_ISDIR(old.st_mode)) return failed(EISDIR);

  TempFile temp;
  std::string pattern = (folder / ("." + target.filename().string() + ".tmp-XXXXXX")).string();
  temp.fd = ::mkstemp(pattern.data());
  if (temp.fd < 0) return failed(errno);
  temp.path = pattern;
  if (::fchmod(temp.fd, existed ? (old.st_mode & 07777) : 0644) != 0) return failed(errno);

  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = writer.write_some(temp.fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return failed(errno);
    if (n == 0) return failed(EIO);
    done += size_t(n);
  }
  if (::fsync(temp.fd) != 0) return failed(errno);
  const int fd = temp.fd;
  temp.fd = -1;
  if (::close(fd) != 0) return failed(errno);
  if (::rename(temp.path.c_str(), target.c_str()) != 0) return failed(errno);
  temp.kept = true;

  // The rename itself reaches the disk with the folder's own flush.
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return {};
}

}  // namespace quorvex
