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
    {DeviceKind::kPhone, "phone", "Phone", true, &kPhoneProfile, "bluetooth.md",
     "Start the Python console on the phone, paired over Bluetooth and bound to an rfcomm port "
     "(guide: %1).",
     "an old phone's Python console or a Bluetooth serial module: pair it and bind it to an "
     "rfcomm port (guide: %1)"},
    {DeviceKind::kMicrobit, "microbit", "micro:bit", true, &kMicrobitProfile, "microbit.md",
     "Plug the micro:bit in by USB: the program starts its script itself (guide: %1).",
     "a micro:bit: plug it in by USB (guide: %1)"},
    {DeviceKind::kStream, "stream", "Plain stream", true, &kStreamProfile, "plain_stream.md",
     "Plug in the board that sends its samples as lines of x y z (guide: %1).",
     "a home-made board that sends lines of x y z: plug it in (guide: %1)"},
    {DeviceKind::kBrowser, "browser", "Phone (browser)", true, &kBrowserProfile,
     "phone_browser.md",
     "Click \"Pair a phone\" and scan the QR code with the phone's camera: its browser opens the "
     "page that sends its motion (guide: %1).",
     "a phone's browser: click \"Pair a phone\" and scan the QR code (guide: %1)"},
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
