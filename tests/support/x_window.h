// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A program's top-level window on a private X server, found by its caption (there is no window
// manager there), and closed as a window manager closes it: WM_DELETE_WINDOW. Include it after
// every C++ header: Xlib's macros clash with words those use.

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <string>

namespace quorvex {

// 0 when no top-level window has the caption `title`.
inline Window TopLevelWindow(Display* display, const std::string& title) {
  Window root, parent, *children = nullptr;
  unsigned count = 0;
  Window found = 0;
  XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count);
  for (unsigned i = 0; i < count && !found; ++i) {
    XTextProperty name;
    if (XGetWMName(display, children[i], &name) && name.value) {
      if (std::string(reinterpret_cast<char*>(name.value)) == title) found = children[i];
      XFree(name.value);
    }
  }
  if (children) XFree(children);
  return found;
}

inline void CloseLikeAWindowManager(Display* display, Window window) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display, window, False, NoEventMask, &event);
  XFlush(display);
}

}  // namespace quorvex
