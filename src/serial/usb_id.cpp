// SPDX-License-Identifier: GPL-3.0-or-later
#include "serial/usb_id.h"

#include <filesystem>
#include <fstream>

namespace quorvex {

namespace fs = std::filesystem;

namespace {

std::optional<uint16_t> ReadHexId(const fs::path& file) {
  std::ifstream in(file);
  std::string text;
  if (!(in >> text) || text.size() != 4) return std::nullopt;
  try {
    size_t used = 0;
    const unsigned long value = std::stoul(text, &used, 16);
    if (used != text.size()) return std::nullopt;
    return static_cast<uint16_t>(value);
  } catch (const std::logic_error&) {
    return std::nullopt;
  }
}

}  // namespace

std::vector<std::string> SymlinkChain(const std::string& path) {
  constexpr int kMaxLinks = 40;  // as the kernel's own limit, against loops
  std::vector<std::string> chain{path};
  fs::path current = path;
  std::error_code ec;
  for (int i = 0; i < kMaxLinks && fs::is_symlink(fs::symlink_status(current, ec)); ++i) {
    const fs::path target = fs::read_symlink(current, ec);
    if (ec) break;
    current = (target.is_absolute() ? target : current.parent_path() / target).lexically_normal();
    chain.push_back(current.string());
  }
  return chain;
}

namespace {

// The folder above `device` (itself included) that carries the USB ids, never above the root.
std::optional<fs::path> UsbFolder(const fs::path& device, const fs::path& root) {
  std::error_code ec;
  const fs::path top = fs::canonical(root, ec);
  for (fs::path folder = device; !ec && folder != top && folder.has_relative_path();
       folder = folder.parent_path()) {
    if (ReadHexId(folder / "idVendor") && ReadHexId(folder / "idProduct")) return folder;
  }
  return std::nullopt;
}

// The first line of a text file that a device fills, as printable text.
std::string ReadDeviceText(const fs::path& file) {
  std::ifstream in(file);
  std::string line;
  std::getline(in, line);
  std::string text;
  for (const char c : line) {
    if (text.size() == kUsbTextLimit) break;
    if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7f) text += c;
  }
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

}  // namespace

std::optional<UsbId> UsbIdOf(const std::string& path, const std::string& sysfs_root) {
  return TtyFactsOf(path, sysfs_root).usb;
}

TtyFacts TtyFactsOf(const std::string& path, const std::string& sysfs_root) {
  TtyFacts facts;
  const fs::path root(sysfs_root);
  bool found = false;  // a name of the chain has a tty in sysfs
  for (const std::string& name : SymlinkChain(path)) {
    std::error_code ec;
    const fs::path device =
        fs::canonical(root / "class" / "tty" / fs::path(name).filename() / "device", ec);
    if (ec) continue;
    const std::optional<fs::path> usb = UsbFolder(device, root);
    if (found && !usb) continue;
    found = true;
    const fs::path driver = fs::read_symlink(device / "driver", ec);
    facts.driver = ec ? std::string() : driver.filename().string();
    if (!usb) continue;
    // The first name that leads to a USB device tells.
    facts.usb = UsbId{*ReadHexId(*usb / "idVendor"), *ReadHexId(*usb / "idProduct")};
    facts.product = ReadDeviceText(*usb / "product");
    facts.manufacturer = ReadDeviceText(*usb / "manufacturer");
    break;
  }
  return facts;
}

}  // namespace quorvex
