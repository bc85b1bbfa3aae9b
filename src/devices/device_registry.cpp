// SPDX-License-Identifier: GPL-3.0-or-later
#include "devices/device_registry.h"

#include <vector>

#include "devices/browser/browser_profile.h"
#include "devices/microbit/microbit_profile.h"
#include "devices/phone/phone_profile.h"
#include "devices/stream/stream_profile.h"

namespace quorvex {

namespace {

constexpr DeviceEntry kDevices[] = {
    {DeviceKind::kPhone, "phone", "Phone", true, &kPhoneProfile},
    {DeviceKind::kMicrobit, "microbit", "micro:bit", true, &kMicrobitProfile},
    {DeviceKind::kStream, "stream", "Plain stream", true, &kStreamProfile},
    {DeviceKind::kBrowser, "browser", "Phone (browser)", true, &kBrowserProfile},
};

}  // namespace

std::span<const DeviceEntry> Devices() {
  return kDevices;
}

const DeviceEntry& DeviceEntryOf(DeviceKind kind) {
  for (const DeviceEntry& entry : kDevices) {
    if (entry.kind == kind) return entry;
  }
  return kDevices[0];
}

bool IsOfferedChoice(std::string_view name) {
  if (name == "auto") return true;
  for (const DeviceEntry& entry : kDevices) {
    if (entry.offered && entry.name == name) return true;
  }
  return false;
}

std::string DeviceChoicesText() {
  std::vector<std::string_view> names = {"auto"};
  for (const DeviceEntry& entry : kDevices) {
    if (entry.offered) names.push_back(entry.name);
  }
  std::string text;
  for (size_t i = 0; i < names.size(); ++i) {
    if (i > 0) text += i + 1 == names.size() ? " or " : ", ";
    text += names[i];
  }
  return text;
}

std::string DeviceNamesAlternatives() {
  std::string text;
  for (const DeviceEntry& entry : kDevices) {
    // The browser comes over the network, never on a port.
    if (!entry.offered || entry.kind == DeviceKind::kBrowser) continue;
    if (!text.empty()) text += '|';
    text += entry.name;
  }
  return text;
}

}  // namespace quorvex
