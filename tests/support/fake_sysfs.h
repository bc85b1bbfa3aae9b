// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A fake sysfs tree for the lookups of a tty's USB ids, names and driver, which take its root as
// an argument.

#include <filesystem>
#include <fstream>
#include <string>

#include "support/temp_dir.h"

namespace quorvex {

// A sysfs tree as the kernel lays it out for USB ttys: class/tty/<name>/device leads to the
// interface folder, whose parent is the USB device with idVendor and idProduct.
struct FakeSysfs {
  TempDir dir;
  std::string root = dir.File("sys");

  void AddUsbTty(const std::string& tty, const std::string& usb_device, const char* vendor,
                 const char* product) {
    const std::filesystem::path device =
        std::filesystem::path(root) / "devices/pci0000:00/0000:00:14.0/usb1" / usb_device;
    const std::filesystem::path interface = device / (usb_device + ":1.0");
    std::filesystem::create_directories(interface / "tty" / tty);
    std::ofstream(device / "idVendor") << vendor << "\n";
    std::ofstream(device / "idProduct") << product << "\n";
    last_usb_device = device;
    last_interface = interface;
    const std::filesystem::path class_entry = std::filesystem::path(root) / "class/tty" / tty;
    std::filesystem::create_directories(class_entry);
    std::filesystem::create_symlink(
        "../../../devices/pci0000:00/0000:00:14.0/usb1/" + usb_device + "/" + usb_device + ":1.0",
        class_entry / "device");
  }
  // The names that the last USB device added gives itself, as the kernel shows them.
  void Name(const std::string& product, const std::string& manufacturer) {
    if (!product.empty()) std::ofstream(last_usb_device / "product") << product << "\n";
    if (!manufacturer.empty()) {
      std::ofstream(last_usb_device / "manufacturer") << manufacturer << "\n";
    }
  }
  // The driver bound to the last USB interface added.
  void Bind(const std::string& driver) {
    const std::filesystem::path folder =
        std::filesystem::path(root) / "bus/usb-serial/drivers" / driver;
    std::filesystem::create_directories(folder);
    std::filesystem::create_symlink(folder, last_interface / "driver");
  }
  // A tty of the machine's own UART: its device is a platform device, no USB ids above it.
  void AddUart(const std::string& tty) {
    const std::filesystem::path device =
        std::filesystem::path(root) / "devices/platform/serial8250";
    std::filesystem::create_directories(device / "tty" / tty);
    std::filesystem::create_directories(std::filesystem::path(root) / "class/tty" / tty);
    std::filesystem::create_symlink("../../../devices/platform/serial8250",
                                    std::filesystem::path(root) / "class/tty" / tty / "device");
  }

  std::filesystem::path last_usb_device;
  std::filesystem::path last_interface;
};

}  // namespace quorvex
