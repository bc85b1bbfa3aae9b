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

// The name of the emulated device whose link `path` is, or empty: the tests publish
// "quorvex-DEVICE-*/DEVICE", the demo "demo/DEVICE-port".
std::string EmulatorLinkName(const std::string& path) {
  const std::filesystem::path p(path);
  const std::string file = p.filename().string();
  const std::string folder = p.parent_path().filename().string();
  for (const char* device : {"phone", "microbit", "stream"}) {
    const std::string name = device;
    if ((file == name && folder.starts_with("quorvex-" + name + "-")) ||
        (file == name + "-port" && folder == "demo")) {
      return name == "microbit" ? "emulated micro:bit"
                                : name == "stream" ? "emulated plain stream" : "emulated phone";
    }
  }
  return {};
}

}  // namespace

PortDescription ClassifyPort(const std::vector<std::string>& chain, std::optional<UsbId> usb) {
  if (chain.empty()) return {};
  const std::string device = FileName(chain.back());
  if (const std::string name = NameStarting(chain, "rfcomm"); !name.empty()) {
    return {PortKind::kBluetooth, "Bluetooth (" + name + ")"};
  }
  const std::string acm = NameStarting(chain, "ttyACM");
  if (usb == kMicrobitUsbId) {
    return {PortKind::kMicrobit, "micro:bit (" + (acm.empty() ? device : acm) + ")"};
  }
  if (const std::string name = NameStarting(chain, "ttyUSB"); !name.empty()) {
    return {PortKind::kUsbSerial, "USB serial (" + name + ")"};
  }
  if (!acm.empty()) return {PortKind::kAcm, "USB modem (" + acm + ")"};
  for (const std::string& path : chain) {
    if (std::string name = EmulatorLinkName(path); !name.empty()) {
      return {PortKind::kEmulated, std::move(name)};
    }
  }
  if (chain.back().starts_with("/dev/pts/")) return {PortKind::kPty, "pty (pts/" + device + ")"};
  return {PortKind::kOther, device};
}

PortDescription DescribePort(const std::string& path, const std::string& sysfs_root) {
  return ClassifyPort(SymlinkChain(path), UsbIdOf(path, sysfs_root));
}

}  // namespace quorvex
