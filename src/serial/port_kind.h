// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "serial/usb_id.h"

namespace quorvex {

enum class PortKind {
  kBluetooth,  // an rfcomm link
  kMicrobit,   // a USB device with the micro:bit's ids
  kUsbSerial,  // a USB serial adapter (ttyUSB)
  kAcm,        // another USB CDC device (ttyACM)
  kEmulated,   // the link of an emulated device: the phone, the micro:bit, a plain stream
  kPty,        // another pseudo-terminal
  kOther,
};

struct PortDescription {
  PortKind kind = PortKind::kOther;
  std::string name;  // for the port list, such as "Bluetooth (rfcomm0)"; the path is the tooltip
  bool operator==(const PortDescription&) const = default;
};

// Decides from the names a port goes by (its symlink chain, the given path first) and its USB id.
// The emulated phone publishes its link as "phone" in a folder "quorvex-phone-*".
PortDescription ClassifyPort(const std::vector<std::string>& chain, std::optional<UsbId> usb);

// ClassifyPort of a port as the system shows it, with sysfs under `sysfs_root`.
PortDescription DescribePort(const std::string& path, const std::string& sysfs_root = "/sys");

}  // namespace quorvex
