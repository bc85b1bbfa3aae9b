// SPDX-License-Identifier: GPL-3.0-or-later
// Gives the input focus to the top-level window of a process, as a click on it under a window
// manager would, so that the program's window counts as the one the user watches.
//
//   focus_window PID      (DISPLAY names the X server)

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <stdio.h>
#include <stdlib.h>

// The first mapped child of the root whose _NET_WM_PID is `pid`, or None.
static Window WindowOf(Display* display, unsigned long pid) {
  const Atom pid_atom = XInternAtom(display, "_NET_WM_PID", True);
  if (pid_atom == None) return None;
  Window root_back, parent, *children = NULL;
  unsigned int count = 0;
  if (!XQueryTree(display, DefaultRootWindow(display), &root_back, &parent, &children, &count))
    return None;
  Window found = None;
  for (unsigned int i = 0; i < count && found == None; ++i) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, children[i], &attributes) ||
        attributes.map_state != IsViewable)
      continue;
    Atom type;
    int format;
    unsigned long items, after;
    unsigned char* data = NULL;
    if (XGetWindowProperty(display, children[i], pid_atom, 0, 1, False, XA_CARDINAL, &type,
                           &format, &items, &after, &data) == Success &&
        data && items == 1 && *(unsigned long*)data == pid)
      found = children[i];
    if (data) XFree(data);
  }
  if (children) XFree(children);
  return found;
}

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: focus_window PID\n");
    return 2;
  }
  Display* display = XOpenDisplay(NULL);
  if (!display) {
    fprintf(stderr, "focus_window: no X display\n");
    return 1;
  }
  const Window window = WindowOf(display, strtoul(argv[1], NULL, 10));
  if (window == None) {
    fprintf(stderr, "focus_window: no window of process %s\n", argv[1]);
    XCloseDisplay(display);
    return 1;
  }
  XRaiseWindow(display, window);
  XSetInputFocus(display, window, RevertToParent, CurrentTime);
  XSync(display, False);
  XCloseDisplay(display);
  return 0;
}
