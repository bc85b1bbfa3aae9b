// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Keys and buttons left down in the X server's XTest devices. The server keeps what a client
// pressed through XTest after that client has gone, so an instance that was killed while it held
// W or the left button leaves them held (auto-repeating, dragging) for every program.

namespace quorvex {

struct XTestHolds {
  int keys = 0;
  int buttons = 0;
  bool operator==(const XTestHolds&) const = default;
};

// Releases every key and button that the core XTest keyboard and pointer of the X display
// `display_name` (nullptr: $DISPLAY) hold; what other devices hold (the user's own keyboard) is
// left alone. Says what was released; nothing where the display or its input extension is
// missing.
XTestHolds ReleaseXTestHolds(const char* display_name);

}  // namespace quorvex
