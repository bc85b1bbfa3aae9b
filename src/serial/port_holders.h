// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Who else has a serial device open: found without opening the device, since an open of a real
// UART raises its modem lines and can reset the board behind it.

#include <sys/types.h>

#include <string>
#include <vector>

namespace quorvex {

struct PortHolder {
  std::string device;  // the device's real path, as a descriptor link in /proc names it
  pid_t pid = 0;
  std::string name;  // the holder's command name
};

// The processes other than this one that hold a descriptor of any of `devices` (real paths, no
// symlinks), from their descriptor links in /proc. Processes whose descriptors we may not read
// are not seen. One pass over every process for all devices together.
std::vector<PortHolder> FindHolders(const std::vector<std::string>& devices);

// The process (this one included) that holds an flock on the file with this device and inode,
// from the text of /proc/locks; 0 when none does.
pid_t FlockHolder(const std::string& locks_text, dev_t device, ino_t inode);

// The command name of a process, empty when it is gone.
std::string ProcessName(pid_t pid);

}  // namespace quorvex
