// SPDX-License-Identifier: GPL-3.0-or-later
#include "modes/atomic_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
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

// A descriptor that is closed with its scope; closing it also gives up its lock.
struct Fd {
  int fd = -1;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

int OpenFolder(const fs::path& folder) {
  return ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

int LockFolder(int fd, int how) {
  int rc;
  do {
    rc = ::flock(fd, how);
  } while (rc != 0 && errno == EINTR);
  return rc;
}

constexpr std::string_view kTempMark = ".tmp-";
constexpr size_t kTempRandom = 6;  // the XXXXXX of mkstemp

// ".NAME.tmp-XXXXXX", as SaveFileAtomically names its temporary files.
bool IsTempName(std::string_view name) {
  if (name.size() < 1 + 1 + kTempMark.size() + kTempRandom || name.front() != '.') return false;
  const size_t mark = name.size() - kTempRandom - kTempMark.size();
  if (name.substr(mark, kTempMark.size()) != kTempMark) return false;
  for (char c : name.substr(name.size() - kTempRandom)) {
    const bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (!alnum) return false;
  }
  return true;
}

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
  if (existed && !S_ISREG(old.st_mode)) {
    return {SaveError{path, "it is not a regular file; left as it is"}};
  }

  // Held until the temporary file has its final name or is gone. A folder that cannot be opened
  // for reading still takes the save, only without the lock.
  Fd folder_lock{OpenFolder(folder)};
  if (folder_lock.fd >= 0) LockFolder(folder_lock.fd, LOCK_SH);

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
  if (folder_lock.fd >= 0) {
    ::fsync(folder_lock.fd);
  } else if (Fd dir{OpenFolder(folder)}; dir.fd >= 0) {
    ::fsync(dir.fd);
  }
  return {};
}

void IgnoreFileSizeSignal() {
  std::signal(SIGXFSZ, SIG_IGN);
}

void RemoveStaleSaves(const std::string& dir,
                      const std::function<void(const std::string&)>& report) {
  Fd folder{OpenFolder(dir)};
  if (folder.fd < 0) return;
  // Taken only while no save anywhere holds its shared lock.
  if (LockFolder(folder.fd, LOCK_EX | LOCK_NB) != 0) return;
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    std::error_code type_ec;
    if (!IsTempName(name) || !it->is_regular_file(type_ec) || it->is_symlink(type_ec)) continue;
    const std::string path = it->path().string();
    if (::unlink(path.c_str()) == 0) {
      if (report) report("removed " + path + ", left by a save that did not finish");
    } else if (report) {
      report("cannot remove " + path + ", left by a save that did not finish: " + ErrnoText(errno));
    }
  }
}

}  // namespace quorvex
