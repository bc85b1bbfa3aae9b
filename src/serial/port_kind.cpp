// SPDX-License-Identifier: GPL-3.0-or-later
#include "serial/port_kind.h"

#include <filesystem>
#include <string_view>

namespace quorvex {

namespace {

std::string FileName(const std::string& path) {
  return std::filesystem::path(path).filename().string();
}

// The chain's first name that starts with `prefix`, empty when none does.
std::string NameStarting(const std::vector<std::string>& chain, std::string_view prefix) {
  for (const std::string& path : chain) {
    if (const std::string name = FileName(path); name.starts_with(prefix)) return name;
  }
  return {};
}

}  // namespace

PortDescription ClassifyPort(const std::vector<std::string>& chain, const TtyFacts& facts) {
  if (chain.empty()) return {};
  const std::string device = FileName(chain.back());
  if (const std::string name = NameStarting(chain, "rfcomm"); !name.empty()) {
    return {PortKind::kBluetooth, "Bluetooth (" + name + ")"};
  }
  const std::string acm = NameStarting(chain, "ttyACM");
  const std::string usb_serial = NameStarting(chain, "ttyUSB");
  if (facts.usb == kMicrobitUsbId) {
    return {PortKind::kMicrobit, "micro:bit (" + (acm.empty() ? device : acm) + ")"};
  }
  if (facts.usb || !acm.empty() || !usb_serial.empty()) {
    const bool is_acm = usb_serial.empty() && !acm.empty();
    const std::string tty = !usb_serial.empty() ? usb_serial : is_acm ? acm : device;
    std::string name = !facts.product.empty() ? facts.product : facts.manufacturer;
    if (name.empty()) {
      name = is_acm ? "USB modem" : "USB serial";
      if (!facts.driver.empty()) name = facts.driver + " " + name;
    }
    return {is_acm ? PortKind::kAcm : PortKind::kUsbSerial, name + " (" + tty + ")"};
  }
  if (chain.back().starts_with("/dev/pts/")) {
    return {PortKind::kPty, "pseudo terminal (pts/" + device + ")"};
  }
  return {PortKind::kOther, device};
}

PortDescription DescribePort(const std::string& path, const std::string& sysfs_root) {
  return ClassifyPort(SymlinkChain(path), TtyFactsOf(path, sysfs_root));
}

}  // namespace quorvex
