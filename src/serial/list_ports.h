// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

namespace quorvex {

enum class PortStatus {
  kOk,       // free, and we may open it
  kHeld,     // another program has it open or locked (our own link too)
  kDenied,   // we may not open it
  kMissing,  // named in conf.ini, but nothing is there
  kNoPort,   // there, but not a character device
};

struct PortInfo {
  std::string path;  // as found or named
  PortStatus status = PortStatus::kOk;
  std::string reason;    // why the port is not free, in words for the status line; empty if ok
  pid_t holder_pid = 0;  // when held: who holds it (0 when unknown)
  std::string holder_name;
  int error = 0;      // when missing or denied: the errno
  std::string group;  // when denied: the group that may open it; empty when there is none to join
  bool operator==(const PortInfo&) const = default;
};

// Every port that can be the device, sorted naturally (ttyUSB2 before ttyUSB10), each with what
// can be seen of it without opening it: an open raises a real UART's modem lines and may reset
// the board behind it. The device names rfcomm*, ttyACM* and ttyUSB*, and whatever the paths or
// glob patterns in `patterns` name (a ttyS only then: it is often the system's console). A port
// that anyone holds the lock of (our own link too) is held; one we may not open is denied. Costs
// a glob and a stat a port (about 0.1 ms in all).
std::vector<PortInfo> SurveyPorts(const std::vector<std::string>& patterns);

// Marks as held each free port of `ports` that another process has a descriptor of; a tty in
// exclusive mode is always held by some process, which its descriptor shows. One scan of every
// process's descriptors for all the ports, which takes milliseconds (2.3 ms for 190 processes):
// for the ports about to be probed, not for every listing.
void MarkHeldPorts(std::vector<PortInfo>& ports);

// The ports of SurveyPorts that are free after MarkHeldPorts, at most `capacity` of them.
std::vector<std::string> ListPorts(int capacity, const std::vector<std::string>& patterns);

// The paths and glob patterns of a "ports" value: separated by ";", each trimmed of blanks,
// empty ones left out.
std::vector<std::string> SplitPortPatterns(std::string_view value);

// The group a user joins to open a device of `device_group` ("dialout"); empty for root's group,
// which nobody is told to join.
std::string GroupToJoin(gid_t device_group);

}  // namespace quorvex
