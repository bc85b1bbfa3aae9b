// SPDX-License-Identifier: GPL-3.0-or-later
#include "serial/list_ports.h"

#include <glob.h>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>

#include "serial/natural_less.h"
#include "serial/port_holders.h"

namespace quorvex {

namespace {

constexpr const char* kDevicePatterns[] = {"/dev/rfcomm*", "/dev/ttyACM*", "/dev/ttyUSB*"};

bool HasWildcard(const std::string& pattern) {
  return pattern.find_first_of("*?[") != std::string::npos;
}

template <typename Add>
void Glob(const std::string& pattern, Add add) {
  glob_t found{};
  if (glob(pattern.c_str(), 0, nullptr, &found) == 0) {
    for (size_t i = 0; i < found.gl_pathc; ++i) add(found.gl_pathv[i]);
  }
  globfree(&found);
}

std::string ReadAll(const char* path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string HeldReason(pid_t pid, const std::string& name) {
  return pid == getpid() ? std::string("in use by this program")
                         : "in use by " + (name.empty() ? std::string("another program") : name) +
                               " (pid " + std::to_string(pid) + ")";
}

// What a port is, short of opening it and of the scan of every process. `locks` is the text of
// /proc/locks, read once for all ports.
PortInfo Inspect(const std::string& path, const std::string& device, const std::string& locks) {
  PortInfo info;
  info.path = path;
  struct stat st {};
  if (device.empty() || stat(device.c_str(), &st) != 0) {
    info.status = PortStatus::kMissing;
    info.error = device.empty() ? ENOENT : errno;
    info.reason = std::string("missing: ") + std::strerror(info.error);
    return info;
  }
  if (!S_ISCHR(st.st_mode)) {
    info.status = PortStatus::kNoPort;
    info.reason = "not a serial device";
    return info;
  }
  if (const pid_t pid = FlockHolder(locks, st.st_dev, st.st_ino); pid != 0) {
    info.status = PortStatus::kHeld;
    info.holder_pid = pid;
    info.holder_name = ProcessName(pid);
    info.reason = "locked: " + HeldReason(pid, info.holder_name);
    return info;
  }
  if (access(device.c_str(), R_OK | W_OK) != 0) {
    info.error = errno;
    info.status = PortStatus::kDenied;
    info.reason = info.error == EACCES ? "permission denied" : std::strerror(info.error);
    if (info.error == EACCES) info.group = GroupToJoin(st.st_gid);
    if (!info.group.empty())
      info.reason += ": join the " + info.group + " group, then log in again";
  }
  return info;
}

std::string RealPath(const std::string& path) {
  char resolved[PATH_MAX];
  return realpath(path.c_str(), resolved) != nullptr ? std::string(resolved) : std::string();
}

}  // namespace

std::string GroupToJoin(gid_t device_group) {
  if (device_group == 0) return {};
  const group* g = getgrgid(device_group);
  return g == nullptr ? std::string() : std::string(g->gr_name);
}

std::vector<PortInfo> SurveyPorts(const std::vector<std::string>& patterns) {
  std::set<std::string> paths;
  for (const char* pattern : kDevicePatterns) {
    Glob(pattern, [&](const char* path) { paths.insert(path); });
  }
  // A port named in conf.ini is taken as a port, whatever its name; a named one that is not
  // there is listed as missing, so that the user learns why it is not tried.
  for (const std::string& pattern : patterns) {
    if (!HasWildcard(pattern)) {
      paths.insert(pattern);
    } else {
      Glob(pattern, [&](const char* path) { paths.insert(path); });
    }
  }
  std::vector<std::string> ordered(paths.begin(), paths.end());
  std::sort(ordered.begin(), ordered.end(), NaturalLess);

  const std::string locks = ordered.empty() ? std::string() : ReadAll("/proc/locks");
  std::vector<PortInfo> ports;
  for (const std::string& path : ordered) ports.push_back(Inspect(path, RealPath(path), locks));
  return ports;
}

void MarkHeldPorts(std::vector<PortInfo>& ports) {
  std::vector<std::string> devices;  // the real path of each free port, empty for the others
  for (const PortInfo& port : ports) {
    devices.push_back(port.status == PortStatus::kOk ? RealPath(port.path) : std::string());
  }
  std::vector<std::string> wanted;
  std::copy_if(devices.begin(), devices.end(), std::back_inserter(wanted),
               [](const std::string& d) { return !d.empty(); });
  const std::vector<PortHolder> holders = FindHolders(wanted);
  for (size_t i = 0; i < ports.size(); ++i) {
    for (const PortHolder& holder : holders) {
      if (devices[i].empty() || holder.device != devices[i]) continue;
      ports[i].status = PortStatus::kHeld;
      ports[i].holder_pid = holder.pid;
      ports[i].holder_name = holder.name;
      ports[i].reason = HeldReason(holder.pid, holder.name);
      break;
    }
  }
}

std::vector<std::string> ListPorts(int capacity, const std::vector<std::string>& patterns) {
  std::vector<std::string> ports;
  if (capacity <= 0) return ports;
  std::vector<PortInfo> surveyed = SurveyPorts(patterns);
  MarkHeldPorts(surveyed);
  for (const PortInfo& port : surveyed) {
    if (static_cast<int>(ports.size()) == capacity) break;
    if (port.status == PortStatus::kOk) ports.push_back(port.path);
  }
  return ports;
}

}  // namespace quorvex
