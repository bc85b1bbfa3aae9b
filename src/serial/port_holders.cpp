// SPDX-License-Identifier: GPL-3.0-or-later
#include "serial/port_holders.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string_view>

namespace quorvex {

namespace {

// A decimal name, as process folders have; 0 for anything else.
pid_t PidOf(const char* name) {
  char* end = nullptr;
  const long pid = std::strtol(name, &end, 10);
  return (*name != '\0' && *end == '\0' && pid > 0) ? static_cast<pid_t>(pid) : 0;
}

// Calls `found` with the target of each descriptor link of one process that leads into /dev.
// This runs for every process of the machine, so it makes as few calls as it can: the folder is
// read with getdents64 (no stat or flag calls as opendir makes), and the links are read relative
// to it (a path from the root would look the process up again for every descriptor).
template <typename Found>
void EachDeviceDescriptor(int proc_fd, const char* pid_name, Found found) {
  char fd_folder[64];
  std::snprintf(fd_folder, sizeof fd_folder, "%s/fd", pid_name);
  const int folder_fd = openat(proc_fd, fd_folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder_fd < 0) return;
  alignas(dirent64) char entries[8192];
  char target[PATH_MAX];
  ssize_t size;
  while ((size = getdents64(folder_fd, entries, sizeof entries)) > 0) {
    for (ssize_t at = 0; at < size;) {
      const auto* entry = reinterpret_cast<const dirent64*>(entries + at);
      at += entry->d_reclen;
      if (entry->d_name[0] == '.') continue;
      const ssize_t n = readlinkat(folder_fd, entry->d_name, target, sizeof target - 1);
      if (n < 5 || std::string_view(target, 5) != "/dev/") continue;
      found(std::string_view(target, static_cast<size_t>(n)));
    }
  }
  close(folder_fd);
}

}  // namespace

std::vector<PortHolder> FindHolders(const std::vector<std::string>& devices) {
  std::vector<PortHolder> holders;
  if (devices.empty()) return holders;
  DIR* proc = opendir("/proc");
  if (proc == nullptr) return holders;
  const int proc_fd = dirfd(proc);
  const pid_t self = getpid();
  while (const dirent* entry = readdir(proc)) {
    const pid_t pid = PidOf(entry->d_name);
    if (pid == 0 || pid == self) continue;
    EachDeviceDescriptor(proc_fd, entry->d_name, [&](std::string_view target) {
      for (const std::string& device : devices) {
        if (target != device) continue;
        const bool known = std::any_of(holders.begin(), holders.end(), [&](const PortHolder& h) {
          return h.pid == pid && h.device == device;
        });
        if (!known) holders.push_back({device, pid, ProcessName(pid)});
      }
    });
  }
  closedir(proc);
  return holders;
}

pid_t FlockHolder(const std::string& locks_text, dev_t device, ino_t inode) {
  // "1: FLOCK  ADVISORY  WRITE 1234 00:05:7 0 EOF"; lines with "->" are waiters, not holders.
  char wanted[64];
  std::snprintf(wanted, sizeof wanted, "%02x:%02x:%lu", major(device), minor(device),
                static_cast<unsigned long>(inode));
  std::istringstream lines(locks_text);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::string number, kind, mode, access, pid, file;
    words >> number >> kind;
    if (kind != "FLOCK") continue;
    words >> mode >> access >> pid >> file;
    if (file == wanted) return static_cast<pid_t>(std::atol(pid.c_str()));
  }
  return 0;
}

std::string ProcessName(pid_t pid) {
  std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
  std::string name;
  std::getline(comm, name);
  return name;
}

}  // namespace quorvex
