// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Key presses and releases of the PC's keyboards, whichever program has the focus, for a
// controller that sleeps in poll() until something happens instead of polling on a timer.
// Read from one thread.

#include <cstdint>
#include <vector>

namespace quorvex {

struct KeyEvent {
  uint16_t vk = 0;  // the Windows virtual key, by the same layout rule as the key capture
  bool down = false;
  bool operator==(const KeyEvent&) const = default;
};

struct KeyEventSource {
  virtual ~KeyEventSource() = default;
  // A descriptor that is readable (POLLIN) while events wait.
  virtual int Fd() const = 0;
  // Takes every event that waits, without blocking; an auto-repeat is no new press.
  virtual std::vector<KeyEvent> ReadEvents() = 0;
};

}  // namespace quorvex
