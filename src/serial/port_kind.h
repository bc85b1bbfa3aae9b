// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

#include "serial/usb_id.h"

namespace quorvex {

enum class PortKind {
  kBluetooth,  // an rfcomm link
  kMicrobit,   // a USB device with the micro:bit's ids
  kUsbSerial,  // a USB serial adapter (ttyUSB), or another USB tty
  kAcm,        // another USB CDC device (ttyACM)
  kPty,        // a pseudo terminal
  kOther,
};

struct PortDescription {
  PortKind kind = PortKind::kOther;
  std::string name;  // for the port list, such as "Bluetooth (rfcomm0)"; the path is the tooltip
  bool operator==(const PortDescription&) const = default;
};

// Decides from what the system says: the names a port goes by (its symlink chain, the given path
// first) and what sysfs tells of its tty. A USB device goes by the product it names, else its
// maker, else its kind and driver.
PortDescription ClassifyPort(const std::vector<std::string>& chain, const TtyFacts& facts);

// ClassifyPort of a port as the system shows it, with sysfs under `sysfs_root`.
PortDescription DescribePort(const std::string& path, const std::string& sysfs_root = "/sys");

}  // namespace quorvex
