// SPDX-License-Identifier: GPL-3.0-or-later
#include "devices/device_kind.h"

namespace quorvex {

namespace {

constexpr DeviceKind kKinds[] = {DeviceKind::kPhone, DeviceKind::kMicrobit, DeviceKind::kStream,
                                 DeviceKind::kBrowser};

}  // namespace

std::string_view DeviceKindName(DeviceKind kind) {
  switch (kind) {
    case DeviceKind::kPhone:
      return "phone";
    case DeviceKind::kMicrobit:
      return "microbit";
    case DeviceKind::kStream:
      return "stream";
    case DeviceKind::kBrowser:
      return "browser";
  }
  return "phone";
}

std::optional<DeviceKind> DeviceKindNamed(std::string_view name) {
  for (const DeviceKind kind : kKinds) {
    if (DeviceKindName(kind) == name) return kind;
  }
  return std::nullopt;
}

}  // namespace quorvex
