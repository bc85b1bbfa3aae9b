// SPDX-License-Identifier: GPL-3.0-or-later
#include "devices/device_registry.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "devices/console_recognition.h"
#include "devices/device_profile.h"
#include "devices/profile_chooser.h"

namespace quorvex {
namespace {

TEST(DeviceRegistry, EveryKindHasOneEntryWhoseNameLeadsBackToIt) {
  std::set<std::string> names;
  std::set<DeviceKind> kinds;
  for (const DeviceEntry& entry : Devices()) {
    EXPECT_TRUE(names.insert(entry.name).second) << entry.name;
    EXPECT_TRUE(kinds.insert(entry.kind).second) << entry.name;
    EXPECT_EQ(DeviceKindName(entry.kind), entry.name);
    EXPECT_EQ(DeviceKindNamed(entry.name), entry.kind);
    EXPECT_STRNE(entry.label, "");
  }
  // "auto" is the choice of none, never a device.
  EXPECT_EQ(names.count("auto"), 0u);
  for (const char* other : {"auto", "", "Phone", "phone ", "micro:bit"}) {
    EXPECT_EQ(DeviceKindNamed(other), std::nullopt) << other;
  }
}

TEST(DeviceRegistry, OnlyOfferedDevicesAndAutoAreChoices) {
  for (const DeviceEntry& entry : Devices()) {
    EXPECT_EQ(IsOfferedChoice(entry.name), entry.offered) << entry.name;
  }
  EXPECT_TRUE(IsOfferedChoice("auto"));
  for (const char* other : {"", "Auto", "phone ", "micro:bit"}) {
    EXPECT_FALSE(IsOfferedChoice(other)) << other;
  }
}

TEST(DeviceRegistry, ListsReadAsTheTextsAlwaysHave) {
  EXPECT_EQ(DeviceChoicesText(), "auto, phone, microbit, stream or browser");
  EXPECT_EQ(DeviceNamesAlternatives(), "phone|microbit|stream");
}

TEST(DeviceRegistry, EveryDeviceHasACompleteProfileOfItsOwn) {
  std::set<const DeviceProfile*> profiles;
  for (const DeviceEntry& entry : Devices()) {
    SCOPED_TRACE(entry.name);
    ASSERT_NE(entry.profile, nullptr);
    EXPECT_TRUE(profiles.insert(entry.profile).second);
    const DeviceProfile& profile = ProfileOf(entry.kind);
    EXPECT_EQ(&profile, entry.profile);
    EXPECT_EQ(profile.kind, entry.kind);
    EXPECT_TRUE(profile.fits && profile.claims && profile.connect && profile.probe &&
                profile.start && profile.stop && profile.toggle_pause &&
                profile.send_pause_key_choice && profile.set_rotation &&
                profile.set_lock_rotation && profile.mode_changed && profile.after_failure &&
                profile.read_lines);
  }
}

// What each device's profile makes of what a port showed: whether it fits the port when chosen,
// and which device the automatic search takes the port for.
TEST(DeviceRegistry, EachProfileRecognisesItsOwnPorts) {
  const std::optional<UsbId> none;
  const std::optional<UsbId> other = UsbId{0x0403, 0x6001};
  struct Case {
    const char* what;
    std::optional<UsbId> usb;
    std::string answer;
    std::set<std::string> fitting;
    std::optional<DeviceKind> automatic;
  } cases[] = {
      {"a Python console", none, "\r\n>>> ", {"phone", "microbit"}, DeviceKind::kPhone},
      {"a console still starting", none, "\r\n", {}, std::nullopt},
      {"a MicroPython banner",
       none,
       "MicroPython v1.22.0 on 2024-01-01\r\n>>> ",
       {"microbit"},
       DeviceKind::kMicrobit},
      {"a plain stream",
       other,
       "a 1 2 3\r\na 4 5 6\r\n",
       {"microbit", "stream"},
       DeviceKind::kStream},
      {"a silent micro:bit", kMicrobitUsbId, "", {"microbit"}, DeviceKind::kMicrobit},
      {"the micro:bit's id over any answer",
       kMicrobitUsbId,
       "a 1 2 3\r\na 4 5 6\r\n",
       {"microbit", "stream"},
       DeviceKind::kMicrobit},
      {"a shell", none, "\r\n> ", {"phone", "microbit"}, std::nullopt},
      {"a login", none, "login: ", {"microbit"}, std::nullopt},
      {"nothing", other, "", {}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const PortSighting seen{c.usb, Recognise(c.answer)};
    std::set<std::string> fitting;
    for (const DeviceEntry& entry : Devices()) {
      if (entry.profile->fits(seen)) fitting.insert(entry.name);
      // A chosen device takes the port exactly when its profile fits it.
      EXPECT_EQ(ChooseDevice(seen, entry.kind).kind.has_value(), entry.profile->fits(seen))
          << entry.name;
    }
    EXPECT_EQ(fitting, c.fitting);
    EXPECT_EQ(ChooseDevice(seen, std::nullopt).kind, c.automatic);
  }
}

// The names the man page lists under --device, in its order.
std::vector<std::string> ManPageDeviceNames(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> names;
  std::string line;
  bool inside = false;
  std::string previous;
  while (std::getline(in, line)) {
    if (line.starts_with(".BI \\-\\-device")) inside = true;
    if (inside && line == ".RE") break;
    if (inside && previous == ".TP" && line.starts_with(".B ")) names.push_back(line.substr(3));
    previous = line;
  }
  return names;
}

TEST(DeviceRegistry, ManPageListsEveryDevice) {
  const char* page = std::getenv("QUORVEX_MAN_PAGE");
  ASSERT_NE(page, nullptr);
  std::vector<std::string> expected = {"auto"};
  for (const DeviceEntry& entry : Devices()) {
    if (entry.offered) expected.push_back(entry.name);
  }
  EXPECT_EQ(ManPageDeviceNames(page), expected);
}

}  // namespace
}  // namespace quorvex
