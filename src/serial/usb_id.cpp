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

std::optional<UsbId> UsbIdOf(const std::string& path, const std::string& sysfs_root) {
  const fs::path root = fs::path(sysfs_root);
  for (const std::string& name : SymlinkChain(path)) {
    std::error_code ec;
    const fs::path device =
        fs::canonical(root / "class" / "tty" / fs::path(name).filename() / "device", ec);
    if (ec) continue;
    // Up from the interface to the device that carries the ids, never above the root.
    const fs::path top = fs::canonical(root, ec);
    for (fs::path folder = device; !ec && folder != top && folder.has_relative_path();
         folder = folder.parent_path()) {
      const auto vendor = ReadHexId(folder / "idVendor");
      const auto product = ReadHexId(folder / "idProduct");
      if (vendor && product) return UsbId{*vendor, *product};
    }
  }
  return std::nullopt;
}

}  // namespace quorvex
