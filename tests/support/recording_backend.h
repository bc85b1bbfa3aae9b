// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// An input backend that keeps every event it is asked for, with its flags and the time it came.

#include <chrono>
#include <mutex>
#include <ostream>
#include <vector>

#include "core/input_backend.h"

namespace quorvex {

struct InputEvent {
  enum Kind { Key, Modifier, Button, MoveBy, MoveTo, Wheel, SetPointer };
  Kind kind;
  int a = 0;  // vk, button, dx, x or amount
  int b = 0;  // flags (Key), 1 for up (Modifier), 1 for down (Button), dy or y
  std::chrono::steady_clock::time_point when{};
  bool operator==(const InputEvent& o) const { return kind == o.kind && a == o.a && b == o.b; }
};

inline std::ostream& operator<<(std::ostream& os, const InputEvent& e) {
  static const char* names[] = {"Key",    "Modifier", "Button",    "MoveBy",
                                "MoveTo", "Wheel",    "SetPointer"};
  return os << names[e.kind] << "(" << e.a << ", " << e.b << ")";
}

// Shorthands for expected events.
inline InputEvent KeyEv(int vk, int flags) {
  return {InputEvent::Key, vk, flags};
}
inline InputEvent ModEv(int vk, bool up) {
  return {InputEvent::Modifier, vk, up ? 1 : 0};
}
inline InputEvent ButtonEv(int button, bool down) {
  return {InputEvent::Button, button, down};
}
inline InputEvent MoveByEv(int dx, int dy) {
  return {InputEvent::MoveBy, dx, dy};
}
inline InputEvent MoveToEv(int x, int y) {
  return {InputEvent::MoveTo, x, y};
}
inline InputEvent WheelEv(int amount) {
  return {InputEvent::Wheel, amount, 0};
}
inline InputEvent PointerEv(int x, int y) {
  return {InputEvent::SetPointer, x, y};
}

class RecordingBackend final : public InputBackend {
 public:
  void Key(uint8_t vk, uint32_t flags) override { Add({InputEvent::Key, vk, int(flags)}); }
  void Modifier(uint8_t vk, bool up) override { Add({InputEvent::Modifier, vk, up}); }
  void Button(int button, bool down) override { Add({InputEvent::Button, button, down}); }
  void MoveBy(int dx, int dy) override { Add({InputEvent::MoveBy, dx, dy}); }
  void MoveTo(int x, int y) override { Add({InputEvent::MoveTo, x, y}); }
  void Wheel(int amount) override { Add({InputEvent::Wheel, amount, 0}); }
  void SetPointer(int x, int y) override { Add({InputEvent::SetPointer, x, y}); }

  std::vector<InputEvent> Take() {
    std::lock_guard lock(mutex_);
    return std::exchange(events_, {});
  }
  std::vector<InputEvent> Events() {
    std::lock_guard lock(mutex_);
    return events_;
  }

 private:
  void Add(InputEvent e) {
    e.when = std::chrono::steady_clock::now();
    std::lock_guard lock(mutex_);
    events_.push_back(e);
  }
  std::mutex mutex_;  // guards events_; the window's and the reaction thread record at once
  std::vector<InputEvent> events_;
};

}  // namespace quorvex
