// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The keyboard and pointer as they are right now, whichever program has the focus: the PC pause
// key and the right button while pointing. Polled from one thread, or slept on through Events().

#include <cstdint>

#include "core/key_event_source.h"

namespace quorvex {

struct KeyState {
  virtual ~KeyState() = default;
  // The key of a Windows virtual-key code went down since the previous poll of that key. The
  // first poll after a gap of a second or more only starts watching; the first poll of a key
  // sees a press of the last second (where presses are recorded) and otherwise starts watching.
  virtual bool PressedSincePreviousPoll(uint32_t vk) = 0;
  // The right button is down now, or went down since the previous call.
  virtual bool RightButtonDown() = 0;
  // The pointer's position on the screen; false when it cannot be told.
  virtual bool PointerPos(int* x, int* y) = 0;
  // The presses and releases as events to sleep on, where this key state can deliver them (X11
  // with the RECORD extension); nullptr otherwise, and then the key state is polled. Read from
  // the thread that polls.
  virtual KeyEventSource* Events() { return nullptr; }
};

// The key state when there is no display to ask: nothing is ever pressed.
struct NullKeyState final : KeyState {
  bool PressedSincePreviousPoll(uint32_t) override { return false; }
  bool RightButtonDown() override { return false; }
  bool PointerPos(int*, int*) override { return false; }
};

}  // namespace quorvex
