// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The one way input reaches the PC. Windows virtual-key codes are the currency of keys
// everywhere; a backend maps them to what its platform needs and drops a key it cannot map.
// Implementations: X11 XTest, uinput, and a recorder in the tests. A backend may be called from
// the session controller's thread and the reaction thread at once.

#include <cstdint>

namespace quorvex {

inline constexpr uint32_t kKeyExtended = 1;  // KEYEVENTF_EXTENDEDKEY
inline constexpr uint32_t kKeyUp = 2;        // KEYEVENTF_KEYUP

// A rectangle of the backend's own pixels; a width of 0 means it is not known.
struct ScreenArea {
  int x = 0, y = 0, width = 0, height = 0;
  bool operator==(const ScreenArea&) const = default;
};

struct InputBackend {
  virtual ~InputBackend() = default;
  // One keyboard record: a virtual-key code with kKeyExtended and kKeyUp flags.
  virtual void Key(uint8_t vk, uint32_t flags) = 0;
  // A modifier press or release (VK_LSHIFT, VK_LMENU or VK_LCONTROL).
  virtual void Modifier(uint8_t vk, bool up) = 0;
  // Button 0 left, 1 right, 2 middle.
  virtual void Button(int button, bool down) = 0;
  virtual void MoveBy(int dx, int dy) = 0;
  // Absolute move on the 0..65535 scale of ScreenRect().
  virtual void MoveTo(int x, int y) = 0;
  // 120 units a notch; positive turns the wheel away from the user.
  virtual void Wheel(int amount) = 0;
  // Places the pointer at a pixel of the whole desktop.
  virtual void SetPointer(int x, int y) = 0;

  // The screen that the modes and absolute moves cover, in the pixels of SetPointer: the
  // primary monitor with its offset on X11, the whole desktop that a uinput device spans.
  virtual ScreenArea ScreenRect() { return {}; }
  virtual bool PointerPos(int& /*x*/, int& /*y*/) { return false; }
  // The desktop's size for a backend that cannot ask the display (uinput); others ignore it.
  virtual void SetScreenSize(int /*width*/, int /*height*/) {}
  // Returns once the platform has taken every event sent before, for a reader of the result on
  // another connection. Events leave in call order without it; it costs a round trip.
  virtual void Sync() {}
};

// The backend used when no input can be made: everything is dropped.
struct NullInputBackend final : InputBackend {
  void Key(uint8_t, uint32_t) override {}
  void Modifier(uint8_t, bool) override {}
  void Button(int, bool) override {}
  void MoveBy(int, int) override {}
  void MoveTo(int, int) override {}
  void Wheel(int) override {}
  void SetPointer(int, int) override {}
};

}  // namespace quorvex
