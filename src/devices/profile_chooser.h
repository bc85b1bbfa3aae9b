// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Which device profile a port gets. The user chooses in conf.ini (section "Main"):
//   device=auto|phone|microbit|stream      one profile for every port; "auto" (the default)
//                                          decides from what each port shows
//   device_ports=PATTERN:KIND;PATTERN:KIND a profile for the ports whose path matches the glob
//                                          pattern (fnmatch), the first match counting; KIND is
//                                          one of device's values
// and with the option --device PROFILE, which stands for device= over the file's.
//
// These are the automatic search's rules; a port the user connects by hand is probed as the
// phone. Every function here decides from what was seen and reads or writes nothing.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "devices/console_recognition.h"
#include "devices/device_kind.h"
#include "serial/usb_id.h"

namespace quorvex {

// A profile, or nothing for the automatic choice.
using DeviceChoice = std::optional<DeviceKind>;

// "auto" or a kind's name; false for anything else, leaving `choice` as it was.
bool ParseDeviceChoice(std::string_view text, DeviceChoice* choice);

struct PortRule {
  std::string pattern;
  DeviceKind kind = DeviceKind::kPhone;
  bool operator==(const PortRule&) const = default;
};

struct DeviceRules {
  DeviceChoice device;          // the key "device", or the option --device
  std::vector<PortRule> ports;  // the key "device_ports"
  bool operator==(const DeviceRules&) const = default;
};

// The rules of the two keys' values. A rule that does not parse (no ':' or an unknown kind) is
// skipped and named in `errors`, as is a "device" value that is not known (read as "auto").
DeviceRules ParseDeviceRules(std::string_view device, std::string_view device_ports,
                             std::vector<std::string>* errors = nullptr);

// The choice for one port: the first port rule whose pattern matches, else "device".
DeviceChoice ChoiceForPort(const DeviceRules& rules, const std::string& path);

// What the search saw on a port before typing anything but one carriage return.
struct PortSighting {
  std::optional<UsbId> usb;  // from sysfs; nothing for a port that is no USB device
  Recognition answer;        // what came after the carriage return
};

// The next step on a port: a profile to connect with, or none, the port being left alone with
// `status` saying what was found there.
struct DeviceDecision {
  std::optional<DeviceKind> kind;
  std::string status;
  bool operator==(const DeviceDecision&) const = default;
};

// The search's decision on a port that answered as `seen` with the choice `choice`.
DeviceDecision ChooseDevice(const PortSighting& seen, DeviceChoice choice);

// After the profile `failed` could not start its script on `path` (`answer`: the console's last
// error line), the next profile to try on the same open port, or none with the status text.
// A phone script that met MicroPython's errors (a SyntaxError, or a NameError in its wording)
// found a Python 3 console: the micro:bit profile follows, unless the choice named the phone.
DeviceDecision ChooseAfterFailure(DeviceKind failed, std::string_view answer, DeviceChoice choice,
                                  const std::string& path);

}  // namespace quorvex
