// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quorvex {

struct UsbId {
  uint16_t vendor = 0;
  uint16_t product = 0;
  bool operator==(const UsbId&) const = default;
};

inline constexpr UsbId kMicrobitUsbId{0x0d28, 0x0204};

// The names a port goes by, from the one given to the device it leads to: each symlink's target
// in turn, relative ones taken from the link's folder. A link that leads nowhere ends the chain.
std::vector<std::string> SymlinkChain(const std::string& path);

// The vendor and product id of the USB device behind a tty, from sysfs under `sysfs_root`:
// class/tty/<name>/device leads to the USB interface, whose parent folders hold idVendor and
// idProduct. Each name of the port's symlink chain is tried, so a link such as
// /dev/serial/by-id/... finds its ttyACM0. Nothing for a port that is no USB device.
std::optional<UsbId> UsbIdOf(const std::string& path, const std::string& sysfs_root = "/sys");

// What sysfs says of a tty, found as UsbIdOf finds the ids: the kernel driver of its device
// ("cp210x", "cdc_acm", "serial8250"), and for a USB device its ids with the product and maker
// it names itself (its first line, control characters dropped, at most kUsbTextLimit bytes).
inline constexpr size_t kUsbTextLimit = 64;
struct TtyFacts {
  std::optional<UsbId> usb;
  std::string product;       // empty: none given
  std::string manufacturer;  // empty: none given
  std::string driver;        // empty: none found
  bool operator==(const TtyFacts&) const = default;
};
TtyFacts TtyFactsOf(const std::string& path, const std::string& sysfs_root = "/sys");

}  // namespace quorvex
