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

bool IsEmulatorLink(const std::string& path) {
  const std::filesystem::path p(path);
  return p.filename() == "phone" &&
         p.parent_path().filename().string().starts_with("quorvex-phone-");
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
    if (IsEmulatorLink(path)) return {PortKind::kEmulated, "emulated phone"};
  }
  if (chain.back().starts_with("/dev/pts/")) return {PortKind::kPty, "pty (pts/" + device + ")"};
  return {PortKind::kOther, device};
}

PortDescription DescribePort(const std::string& path, const std::string& sysfs_root) {
  return ClassifyPort(SymlinkChain(path), UsbIdOf(path, sysfs_root));
}

}  // namespace quorvex
