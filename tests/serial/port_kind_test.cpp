// SPDX-License-Identifier: GPL-3.0-or-later
#include "serial/port_kind.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "serial/usb_id.h"
#include "support/fake_sysfs.h"
#include "support/pty_pair.h"
#include "support/temp_dir.h"

namespace quorvex {

namespace {

namespace fs = std::filesystem;

TEST(UsbIdOf, FindsTheIdsAboveTheInterface) {
  FakeSysfs sys;
  sys.AddUsbTty("ttyACM0", "1-1", "0d28", "0204");
  sys.AddUsbTty("ttyUSB3", "1-2", "10c4", "ea60");
  sys.AddUart("ttyS0");
  sys.AddUsbTty("ttyACM7", "1-3", "xyz", "0204");  // a broken id file
  const fs::path links = fs::path(sys.dir.File("links"));
  fs::create_directories(links / "by-id");
  fs::create_symlink("../ttyACM0", links / "by-id" / "usb-micro_bit-if00");
  fs::create_symlink("/dev/ttyUSB3", links / "adapter");
  struct Case {
    std::string path;
    std::optional<UsbId> id;
  } cases[] = {
      {"/dev/ttyACM0", UsbId{0x0d28, 0x0204}},
      {"/dev/ttyUSB3", UsbId{0x10c4, 0xea60}},
      {(links / "by-id" / "usb-micro_bit-if00").string(), kMicrobitUsbId},  // through links
      {(links / "adapter").string(), UsbId{0x10c4, 0xea60}},
      {"/dev/ttyS0", std::nullopt},
      {"/dev/ttyACM7", std::nullopt},
      {"/dev/ttyACM1", std::nullopt},  // not in sysfs
      {"/dev/pts/3", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(UsbIdOf(c.path, sys.root), c.id) << c.path;
}

TEST(SymlinkChain, FollowsEachLinkToTheDevice) {
  TempDir dir;
  PtyPair pty;
  fs::create_symlink(pty.path, dir.File("b"));
  fs::create_symlink("b", dir.File("a"));
  fs::create_symlink("loop", dir.File("loop"));
  EXPECT_EQ(SymlinkChain(dir.File("a")),
            (std::vector<std::string>{dir.File("a"), dir.File("b"), pty.path}));
  EXPECT_EQ(SymlinkChain(pty.path), (std::vector<std::string>{pty.path}));
  EXPECT_LE(SymlinkChain(dir.File("loop")).size(), 41u) << "a loop ends";
}

TEST(ClassifyPort, NamesWhatThePortIs) {
  const std::optional<UsbId> none;
  const std::optional<UsbId> microbit = kMicrobitUsbId;
  const std::optional<UsbId> other = UsbId{0x2341, 0x0043};
  struct Case {
    std::vector<std::string> chain;
    std::optional<UsbId> usb;
    PortDescription expected;
  } cases[] = {
      {{"/dev/rfcomm0"}, none, {PortKind::kBluetooth, "Bluetooth (rfcomm0)"}},
      {{"/dev/ttyACM0"}, microbit, {PortKind::kMicrobit, "micro:bit (ttyACM0)"}},
      {{"/dev/serial/by-id/usb-BBC_micro_bit-if01", "/dev/ttyACM1"},
       microbit,
       {PortKind::kMicrobit, "micro:bit (ttyACM1)"}},
      {{"/dev/ttyACM0"}, other, {PortKind::kAcm, "USB modem (ttyACM0)"}},
      {{"/dev/ttyACM2"}, none, {PortKind::kAcm, "USB modem (ttyACM2)"}},
      {{"/dev/ttyUSB0"}, other, {PortKind::kUsbSerial, "USB serial (ttyUSB0)"}},
      {{"/tmp/quorvex-phone-Ab12Cd/phone", "/dev/pts/4"},
       none,
       {PortKind::kEmulated, "emulated phone"}},
      {{"/tmp/quorvex-microbit-x1/microbit", "/dev/pts/5"},
       none,
       {PortKind::kEmulated, "emulated micro:bit"}},
      {{"/work/build/demo/phone-port", "/dev/pts/6"},
       none,
       {PortKind::kEmulated, "emulated phone"}},
      {{"/work/build/demo/stream-port", "/dev/pts/6"},
       none,
       {PortKind::kEmulated, "emulated plain stream"}},
      {{"/tmp/other/phone", "/dev/pts/4"}, none, {PortKind::kPty, "pty (pts/4)"}},
      {{"/dev/pts/7"}, none, {PortKind::kPty, "pty (pts/7)"}},
      {{"/dev/ttyS0"}, none, {PortKind::kOther, "ttyS0"}},
      {{}, none, {PortKind::kOther, ""}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ClassifyPort(c.chain, c.usb), c.expected) << c.chain.front();
  }
}

TEST(DescribePort, AMicrobitBesideItsPty) {
  // The board as a test can have it: a pty behind a link named as the board's tty, and the
  // board's entry in a fake sysfs.
  FakeSysfs sys;
  sys.AddUsbTty("ttyACM0", "1-1", "0d28", "0204");
  PtyPair pty;
  const std::string link = sys.dir.File("ttyACM0");
  fs::create_symlink(pty.path, link);
  EXPECT_EQ(DescribePort(link, sys.root),
            (PortDescription{PortKind::kMicrobit, "micro:bit (ttyACM0)"}));
  EXPECT_EQ(DescribePort(pty.path, sys.root).kind, PortKind::kPty);
}

}  // namespace

}  // namespace quorvex
