// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A uinput setup for machines without uinput: it takes each device as made, and keeps what the
// backend declared for it, through the same declaring code as the kernel setup. Records read
// back from a device are checked against that declaration, so a backend that sends an event its
// device never declared, or an axis value outside the declared range, fails its test.

#include <linux/input.h>
#include <linux/uinput.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/uinput/input_backend_uinput.h"

namespace quorvex {

struct UinputDeclaration {
  std::set<int> types, keys, rels;
  std::map<int, std::pair<int, int>> abs;  // code: minimum, maximum
  bool created = false;
};

// Why the record is not one that `d` may send; empty when it is.
inline std::string Undeclared(const UinputDeclaration& d, int type, int code, int value) {
  const std::string what =
      "event " + std::to_string(type) + ":" + std::to_string(code) + "=" + std::to_string(value);
  if (!d.created) return what + " on a device never created";
  if (!d.types.count(type)) return what + ": its type is not declared";
  if (type == EV_KEY && !d.keys.count(code)) return what + ": its key is not declared";
  if (type == EV_REL && !d.rels.count(code)) return what + ": its axis is not declared";
  if (type == EV_ABS) {
    const auto axis = d.abs.find(code);
    if (axis == d.abs.end()) return what + ": its axis is not declared";
    if (value < axis->second.first || value > axis->second.second) {
      return what + ": outside the declared range " + std::to_string(axis->second.first) + ".." +
             std::to_string(axis->second.second);
    }
  }
  return {};
}

struct FakeUinputLog {
  std::vector<std::pair<int, UinputDevice>> created;
  std::vector<int> destroyed;
  std::map<int, UinputDeclaration> declared;  // by descriptor
  bool refuse_pointer = false;
  // A request that the fake refuses to see, to show that a wrong declaration is caught.
  unsigned long drop_request = 0;
  unsigned long drop_arg = 0;

  // What is wrong with a record read back from descriptor `fd`; empty when nothing is.
  std::string Check(int fd, int type, int code, int value) const {
    const auto d = declared.find(fd);
    if (d == declared.end()) return "a record on a descriptor that declared nothing";
    return Undeclared(d->second, type, code, value);
  }
};

struct FakeUinputSetup final : UinputSetup {
  explicit FakeUinputSetup(std::shared_ptr<FakeUinputLog> log) : log(std::move(log)) {}

  bool Create(int fd, UinputDevice device) override {
    if (device == UinputDevice::AbsolutePointer && log->refuse_pointer) return false;
    UinputDeclaration& d = log->declared[fd];
    const bool made = DeclareUinputDevice(device, [&](unsigned long request, unsigned long arg) {
      if (request == log->drop_request && arg == log->drop_arg) return true;
      if (request == UI_SET_EVBIT) d.types.insert(int(arg));
      if (request == UI_SET_KEYBIT) d.keys.insert(int(arg));
      if (request == UI_SET_RELBIT) d.rels.insert(int(arg));
      if (request == UI_ABS_SETUP) {
        const auto* abs = reinterpret_cast<const uinput_abs_setup*>(arg);
        d.abs[abs->code] = {abs->absinfo.minimum, abs->absinfo.maximum};
      }
      if (request == UI_DEV_CREATE) d.created = true;
      return true;
    });
    if (made) log->created.emplace_back(fd, device);
    return made;
  }
  void Destroy(int fd) override { log->destroyed.push_back(fd); }

  std::shared_ptr<FakeUinputLog> log;
};

}  // namespace quorvex
