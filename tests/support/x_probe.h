// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A second client of the test's X server that reads back what the backend injected: the
// pointer, the button mask, the key map, and the events a full-screen window receives.

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>

#include <optional>
#include <string>

namespace quorvex {

struct XProbe {
  explicit XProbe(const std::string& display) : d(XOpenDisplay(display.c_str())) {}
  ~XProbe() {
    if (d) XCloseDisplay(d);
  }
  XProbe(const XProbe&) = delete;
  XProbe& operator=(const XProbe&) = delete;

  // Maps a window over the whole screen with the keyboard focus, selecting `mask`.
  void OpenWindow(long mask) {
    const int screen = DefaultScreen(d);
    window = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, DisplayWidth(d, screen),
                                 DisplayHeight(d, screen), 0, 0, 0);
    XSelectInput(d, window, mask);
    XMapRaised(d, window);
    XSync(d, False);
    XSetInputFocus(d, window, RevertToPointerRoot, CurrentTime);
    XSync(d, False);
  }

  struct Pointer {
    int x, y;
    unsigned mask;
  };
  Pointer QueryPointer() {
    Window root, child;
    int x, y, wx, wy;
    unsigned mask;
    XQueryPointer(d, DefaultRootWindow(d), &root, &child, &x, &y, &wx, &wy, &mask);
    return {x, y, mask};
  }

  bool KeyDown(KeySym keysym) {
    char keys[32];
    XQueryKeymap(d, keys);
    const KeyCode code = XKeysymToKeycode(d, keysym);
    return code != 0 && (keys[code / 8] >> (code % 8)) & 1;
  }
  bool AnyKeyDown() {
    char keys[32];
    XQueryKeymap(d, keys);
    for (char k : keys) {
      if (k) return true;
    }
    return false;
  }

  // The next event of the window, waiting at most `timeout_ms`.
  std::optional<XEvent> NextEvent(int timeout_ms = 2000) {
    XFlush(d);
    while (!XPending(d)) {
      pollfd p{ConnectionNumber(d), POLLIN, 0};
      if (poll(&p, 1, timeout_ms) <= 0) return std::nullopt;
    }
    XEvent e;
    XNextEvent(d, &e);
    return e;
  }

  // Drops what arrived so far (the window's own map and focus events, for one).
  void Drain() {
    XSync(d, False);
    while (XPending(d)) {
      XEvent e;
      XNextEvent(d, &e);
    }
  }

  Display* d;
  Window window = 0;
};

}  // namespace quorvex
