#include "serial/list_ports.h"

#include <glob.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <map>

#include "serial/natural_less.h"
#include "serial/serial_port.h"

namespace quorvex {

namespace {

// The device names that may be serial ports; `uart_only` asks the driver whether a ttyS is one.
struct DevicePattern {
  const char* pattern;
  bool uart_only;
};

constexpr DevicePattern kDevicePatterns[] = {
    {"/dev/rfcomm*", false}, {"/dev/ttyUSB*", false}, {"/dev/ttyACM*", false},
    {"/dev/ttyAMA*", false}, {"/dev/ttyS*", true},
};

template <typename Add>
void Glob(const std::string& pattern, Add add) {
  glob_t found{};
  if (glob(pattern.c_str(), 0, nullptr, &found) == 0) {
    for (size_t i = 0; i < found.gl_pathc; ++i) add(found.gl_pathv[i]);
  }
  globfree(&found);
}

// The exclusive open that the link itself would make, undone at once. The device behind a
// symlink is the one that gets locked, so that is the one tested.
bool OpensExclusively(const std::string& path, bool uart_only) {
  char resolved[PATH_MAX];
  if (realpath(path.c_str(), resolved) == nullptr) return false;
  struct stat info {};
  if (stat(resolved, &info) != 0 || !S_ISCHR(info.st_mode)) return false;
  const int fd = OpenLocked(resolved);
  if (fd < 0) return false;
  const bool usable = isatty(fd) && (!uart_only || IsRealUart(fd));
  close(fd);
  return usable;
}

}  // namespace

std::vector<std::string> ListPorts(int capacity, const std::vector<std::string>& patterns) {
  std::vector<std::string> ports;
  if (capacity <= 0) return ports;

  std::map<std::string, bool> candidates;  // path as named -> only if a real UART
  for (const DevicePattern& device : kDevicePatterns) {
    Glob(device.pattern, [&](const char* path) { candidates.emplace(path, device.uart_only); });
  }
  // A port named in conf.ini is taken as a port, whatever its name.
  for (const std::string& pattern : patterns) {
    Glob(pattern, [&](const char* path) { candidates[path] = false; });
  }

  std::vector<std::pair<std::string, bool>> ordered(candidates.begin(), candidates.end());
  std::sort(ordered.begin(), ordered.end(),
            [](const auto& a, const auto& b) { return NaturalLess(a.first, b.first); });
  for (const auto& [path, uart_only] : ordered) {
    if (static_cast<int>(ports.size()) == capacity) break;
    if (OpensExclusively(path, uart_only)) ports.push_back(path);
  }
  return ports;
}

}  // namespace quorvex
