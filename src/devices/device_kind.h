// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The kinds of device the session speaks to, each with a profile of its own (device_profile.h).

#include <optional>
#include <string_view>

namespace quorvex {

enum class DeviceKind {
  kPhone,     // the phone's Python 2 console: the phone script is typed in
  kMicrobit,  // a BBC micro:bit v2 on MicroPython: its script is uploaded through the raw REPL
  kStream,    // a device that prints the stream by itself: nothing is typed, the PC pauses
  kBrowser,   // the phone's browser, paired over the network: the plain stream, the PC pauses
};

// The name of the kind's entry in the registry (device_registry.h).
std::string_view DeviceKindName(DeviceKind kind);
// The kind of a name; nothing for any other text.
std::optional<DeviceKind> DeviceKindNamed(std::string_view name);

}  // namespace quorvex
