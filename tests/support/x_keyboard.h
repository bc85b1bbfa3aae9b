// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The X server's keyboard and pointer as an end-to-end test sees them: a key hit through XTest,
// held long enough for a program that polls the keyboard every 50 ms, the keys down now
// (XQueryKeymap) and the pointer's position. Include it after every C++ header: Xlib's macros
// (None, Bool, Status) clash with words those use.

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <chrono>
#include <thread>

namespace quorvex {

inline void HitKey(Display* display, KeySym keysym) {
  const KeyCode code = XKeysymToKeycode(display, keysym);
  XTestFakeKeyEvent(display, code, True, CurrentTime);
  XFlush(display);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  XTestFakeKeyEvent(display, code, False, CurrentTime);
  XFlush(display);
}

inline bool KeyDown(Display* display, KeySym keysym) {
  char keys[32];
  XQueryKeymap(display, keys);
  const KeyCode code = XKeysymToKeycode(display, keysym);
  return (keys[code / 8] >> (code % 8)) & 1;
}

inline int PointerX(Display* display) {
  Window root, child;
  int x = 0, y = 0, wx, wy;
  unsigned mask;
  XQueryPointer(display, DefaultRootWindow(display), &root, &child, &x, &y, &wx, &wy, &mask);
  return x;
}

inline void WarpPointer(Display* display, int x, int y) {
  XWarpPointer(display, 0, DefaultRootWindow(display), 0, 0, 0, 0, x, y);
  XFlush(display);
}

}  // namespace quorvex
