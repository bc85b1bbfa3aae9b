// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Every device the program speaks to, in the order the window and the help list them. The
// chooser, --device, the Device box, the status texts and the help take their lists from here,
// and the session its profile, so a new device is one row of the table and its profile folder.

#include <span>
#include <string>
#include <string_view>

#include "devices/device_kind.h"

namespace quorvex {

struct DeviceProfile;

struct DeviceEntry {
  DeviceKind kind;
  const char* name;   // as stored in conf.ini and typed after --device
  const char* label;  // the Device box's item, translated in the window's context
  // Whether the user is offered the device: the Device box, --device, the help and the texts
  // that list the devices name only these. A name that is not offered still reads in conf.ini.
  bool offered;
  const DeviceProfile* profile;  // in the device's folder
  // How the window's search hint says to start the device, translated in its context
  // "quorvex::SearchHint", "%1" standing for the link to the device's guide among the docs:
  // alone, when the Device box names the device, and as an item of the list of all.
  const char* guide;
  const char* start_alone;
  const char* start_item;
};

std::span<const DeviceEntry> Devices();

// The entry of a kind; every kind has one.
const DeviceEntry& DeviceEntryOf(DeviceKind kind);

// Whether `name` is "auto" or an offered device's name: what --device and the Device box take.
bool IsOfferedChoice(std::string_view name);

// The offered names with "auto" first, as a sentence's list: "auto, phone, microbit or stream".
std::string DeviceChoicesText();

// The names of the offered devices that come on a port, joined by '|': "phone|microbit|stream",
// what a rule of device_ports may name.
std::string DeviceNamesAlternatives();

}  // namespace quorvex
