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

TEST(ClassifyPort, NamesWhatTheSystemSays) {
  const TtyFacts none;
  const TtyFacts microbit{kMicrobitUsbId, "BBC micro:bit CMSIS-DAP", "ARM", "cdc_acm"};
  const TtyFacts arduino{UsbId{0x2341, 0x0043}, "Arduino Uno", "Arduino (www.arduino.cc)",
                         "cdc_acm"};
  const TtyFacts maker_only{UsbId{0x2341, 0x0043}, "", "Arduino (www.arduino.cc)", "cdc_acm"};
  const TtyFacts nameless_acm{UsbId{0x2341, 0x0043}, "", "", "cdc_acm"};
  const TtyFacts adapter{UsbId{0x10c4, 0xea60}, "CP2102 USB to UART Bridge Controller",
                         "Silicon Labs", "cp210x"};
  const TtyFacts nameless_adapter{UsbId{0x1a86, 0x7523}, "", "", "ch341-uart"};
  const TtyFacts uart{std::nullopt, "", "", "serial8250"};
  struct Case {
    std::vector<std::string> chain;
    TtyFacts facts;
    PortDescription expected;
  } cases[] = {
      {{"/dev/rfcomm0"}, none, {PortKind::kBluetooth, "Bluetooth (rfcomm0)"}},
      {{"/home/u/phone-link", "/dev/rfcomm1"}, none, {PortKind::kBluetooth, "Bluetooth (rfcomm1)"}},
      {{"/dev/ttyACM0"}, microbit, {PortKind::kMicrobit, "micro:bit (ttyACM0)"}},
      {{"/dev/serial/by-id/usb-BBC_micro_bit-if01", "/dev/ttyACM1"},
       microbit,
       {PortKind::kMicrobit, "micro:bit (ttyACM1)"}},
      {{"/dev/ttyACM0"}, arduino, {PortKind::kAcm, "Arduino Uno (ttyACM0)"}},
      {{"/dev/ttyACM0"}, maker_only, {PortKind::kAcm, "Arduino (www.arduino.cc) (ttyACM0)"}},
      {{"/dev/ttyACM0"}, nameless_acm, {PortKind::kAcm, "cdc_acm USB modem (ttyACM0)"}},
      {{"/dev/ttyACM2"}, none, {PortKind::kAcm, "USB modem (ttyACM2)"}},
      {{"/dev/ttyUSB0"},
       adapter,
       {PortKind::kUsbSerial, "CP2102 USB to UART Bridge Controller (ttyUSB0)"}},
      {{"/dev/ttyUSB1"},
       nameless_adapter,
       {PortKind::kUsbSerial, "ch341-uart USB serial (ttyUSB1)"}},
      {{"/dev/ttyUSB2"}, none, {PortKind::kUsbSerial, "USB serial (ttyUSB2)"}},
      // Whatever a link is called, a pseudo terminal is one.
      {{"/tmp/quorvex-phone-Ab12Cd/phone", "/dev/pts/4"},
       none,
       {PortKind::kPty, "pseudo terminal (pts/4)"}},
      {{"/work/build/demo/stream-port", "/dev/pts/6"},
       none,
       {PortKind::kPty, "pseudo terminal (pts/6)"}},
      {{"/dev/pts/7"}, none, {PortKind::kPty, "pseudo terminal (pts/7)"}},
      {{"/dev/ttyS0"}, uart, {PortKind::kOther, "ttyS0"}},
      {{}, none, {PortKind::kOther, ""}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ClassifyPort(c.chain, c.facts), c.expected) << c.chain.front();
  }
}

// Ports as a fixture sysfs tree shows them, behind links named as their ttys.
TEST(DescribePort, ReadsTheNamesAndTheDriverFromSysfs) {
  FakeSysfs sys;
  sys.AddUsbTty("ttyACM0", "1-1", "0d28", "0204");
  sys.Name("BBC micro:bit CMSIS-DAP", "ARM");
  sys.Bind("cdc_acm");
  sys.AddUsbTty("ttyUSB0", "1-2", "10c4", "ea60");
  sys.Name("  CP2102 USB to UART Bridge Controller \r", "Silicon Labs");
  sys.Bind("cp210x");
  sys.AddUsbTty("ttyUSB1", "1-3", "1a86", "7523");
  sys.Bind("ch341-uart");
  sys.AddUsbTty("ttyACM1", "1-4", "2341", "0043");
  sys.Name("Uno\x1b[31m\x07 " + std::string(100, 'x'), "");
  sys.AddUart("ttyS0");
  struct Case {
    std::string tty;
    TtyFacts facts;
    std::string name;
  } cases[] = {
      {"ttyACM0",
       {kMicrobitUsbId, "BBC micro:bit CMSIS-DAP", "ARM", "cdc_acm"},
       "micro:bit (ttyACM0)"},
      {"ttyUSB0",
       {UsbId{0x10c4, 0xea60}, "CP2102 USB to UART Bridge Controller", "Silicon Labs", "cp210x"},
       "CP2102 USB to UART Bridge Controller (ttyUSB0)"},
      {"ttyUSB1", {UsbId{0x1a86, 0x7523}, "", "", "ch341-uart"}, "ch341-uart USB serial (ttyUSB1)"},
      // What a device names itself reaches the window without its control characters, cut short.
      {"ttyACM1",
       {UsbId{0x2341, 0x0043}, "Uno[31m " + std::string(kUsbTextLimit - 8, 'x'), "", ""},
       "Uno[31m " + std::string(kUsbTextLimit - 8, 'x') + " (ttyACM1)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tty);
    PtyPair pty;
    const std::string link = sys.dir.File(c.tty);
    fs::create_symlink(pty.path, link);
    EXPECT_EQ(TtyFactsOf(link, sys.root), c.facts);
    EXPECT_EQ(DescribePort(link, sys.root).name, c.name);
  }
  // The machine's own UART has no USB device above it.
  EXPECT_EQ(TtyFactsOf("/dev/ttyS0", sys.root), TtyFacts{});
  EXPECT_EQ(DescribePort("/dev/ttyS0", sys.root), (PortDescription{PortKind::kOther, "ttyS0"}));
  PtyPair pty;
  EXPECT_EQ(DescribePort(pty.path, sys.root),
            (PortDescription{PortKind::kPty, "pseudo terminal (pts/" +
                                                 fs::path(pty.path).filename().string() + ")"}));
}

}  // namespace

}  // namespace quorvex
