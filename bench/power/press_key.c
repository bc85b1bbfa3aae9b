// SPDX-License-Identifier: GPL-3.0-or-later
// Presses and releases one key through XTest, held long enough for a program that polls the
// keyboard every 50 ms to see it.
//
//   press_key KEYSYM_NAME      (e.g. "p"; DISPLAY names the X server)

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <stdio.h>
#include <unistd.h>

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: press_key KEYSYM_NAME\n");
    return 2;
  }
  Display* display = XOpenDisplay(NULL);
  const KeySym keysym = XStringToKeysym(argv[1]);
  if (!display || keysym == NoSymbol) {
    fprintf(stderr, "press_key: no X display or unknown key %s\n", argv[1]);
    return 1;
  }
  const KeyCode code = XKeysymToKeycode(display, keysym);
  XTestFakeKeyEvent(display, code, True, CurrentTime);
  XFlush(display);
  usleep(200 * 1000);
  XTestFakeKeyEvent(display, code, False, CurrentTime);
  XSync(display, False);
  XCloseDisplay(display);
  return 0;
}
