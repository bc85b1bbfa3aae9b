// SPDX-License-Identifier: GPL-3.0-or-later
#include "devices/device_kind.h"

#include "devices/device_registry.h"

namespace quorvex {

std::string_view DeviceKindName(DeviceKind kind) {
  return DeviceEntryOf(kind).name;
}

std::optional<DeviceKind> DeviceKindNamed(std::string_view name) {
  for (const DeviceEntry& entry : Devices()) {
    if (entry.name == name) return entry.kind;
  }
  return std::nullopt;
}

}  // namespace quorvex
