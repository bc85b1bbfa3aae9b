// SPDX-License-Identifier: GPL-3.0-or-later
// The least a reader of the phone's stream can do, as the yardstick for the program's CPU:
// open the port raw at 115200, wait for it with poll(), read lines, parse "a x y z" and move the
// pointer through XTest. The pointer goes where the LFS mouse mode aims it: x across the screen,
// y at its middle. With --blocking it sleeps in read() instead of poll(), as the yardstick did
// before; no program that waits for anything besides its port can do that.
//
//   minimal_reader [--blocking] PORT      (runs until killed; DISPLAY names the X server)

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <fcntl.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <termios.h>
#include <unistd.h>

static void on_line(Display* display, int width, int height, const char* line) {
  int x, y, z;
  if (line[0] != 'a' || sscanf(line + 1, "%d %d %d", &x, &y, &z) != 3) return;
  const int half = width / 2;
  XTestFakeMotionEvent(display, -1, half + half * x / 270, height / 2, CurrentTime);
  XFlush(display);
}

int main(int argc, char** argv) {
  const int blocking = argc == 3 && strcmp(argv[1], "--blocking") == 0;
  if (argc != 2 + blocking) {
    fprintf(stderr, "usage: minimal_reader [--blocking] PORT\n");
    return 2;
  }
  const char* port = argv[argc - 1];
  Display* display = XOpenDisplay(NULL);
  if (!display) {
    fprintf(stderr, "minimal_reader: no X display\n");
    return 1;
  }
  const int width = DisplayWidth(display, DefaultScreen(display));
  const int height = DisplayHeight(display, DefaultScreen(display));
  const int fd = open(port, O_RDWR | O_NOCTTY | (blocking ? 0 : O_NONBLOCK));
  if (fd < 0) {
    perror(port);
    return 1;
  }
  struct termios tio;
  tcgetattr(fd, &tio);
  cfmakeraw(&tio);
  cfsetspeed(&tio, B115200);
  tio.c_cc[VMIN] = 1;
  tio.c_cc[VTIME] = 0;
  tcsetattr(fd, TCSANOW, &tio);

  char line[256];
  size_t used = 0;
  char chunk[4096];
  for (;;) {
    if (!blocking) {
      struct pollfd wait = {fd, POLLIN, 0};
      if (poll(&wait, 1, -1) < 0) return 1;
    }
    const ssize_t got = read(fd, chunk, sizeof chunk);
    if (got <= 0) return 0;
    for (ssize_t i = 0; i < got; ++i) {
      const char c = chunk[i];
      if (c == '\n') {
        line[used] = '\0';
        on_line(display, width, height, line);
        used = 0;
      } else if (used < sizeof line - 1) {
        line[used++] = c;
      }
    }
  }
}
