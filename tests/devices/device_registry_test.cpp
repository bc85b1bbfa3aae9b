// SPDX-License-Identifier: GPL-3.0-or-later
#include "devices/device_registry.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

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
