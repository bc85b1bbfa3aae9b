// SPDX-License-Identifier: GPL-3.0-or-later
// Gives the input focus to the top-level window of a process, as a click on it under a window
// manager would, so that the program's window counts as the one the user watches.
//
//   focus_window PID      (DISPLAY names the X server)

#include <X11/Xlib.h>
#include <stdio.h>
#include <stdlib.h>

#include "window_of_process.h"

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
  const Window window = window_of_process(display, strtoul(argv[1], NULL, 10));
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
