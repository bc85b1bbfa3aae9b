// SPDX-License-Identifier: GPL-3.0-or-later
// Measures how long a Qt window's event loop goes without running: sends the window an EWMH
// _NET_WM_PING, which Qt answers from its event loop by sending it back to the root window,
// waits for the answer, and sends the next one a millisecond later. The longest wait is the
// longest stall. Runs until SIGTERM or SIGINT, then prints
// "stall MAX_MS PINGS OVER_20_MS".
//
//   stall_probe PID      (the program's process; its mapped top-level window is pinged)

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include "window_of_process.h"

static volatile sig_atomic_t stop;

static void on_signal(int sig) {
  (void)sig;
  stop = 1;
}

static long long now_ns(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1000000000LL + t.tv_nsec;
}

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: stall_probe PID\n");
    return 2;
  }
  struct sigaction action = {0};
  action.sa_handler = on_signal;
  sigaction(SIGTERM, &action, NULL);
  sigaction(SIGINT, &action, NULL);
  Display* display = XOpenDisplay(NULL);
  if (!display) {
    fprintf(stderr, "stall_probe: no X display\n");
    return 1;
  }
  const Window root = DefaultRootWindow(display);
  // Qt sends the answer to the root with StructureNotify; other toolkits use SubstructureNotify.
  XSelectInput(display, root, StructureNotifyMask | SubstructureNotifyMask);
  const Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
  const Atom ping = XInternAtom(display, "_NET_WM_PING", False);

  Window window = 0;
  while (!stop && !(window = window_of_process(display, strtoul(argv[1], NULL, 10)))) usleep(5000);

  long long longest = 0, pings = 0, over = 0;
  unsigned long serial = 0;
  while (!stop && window) {
    XEvent event = {0};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = protocols;
    event.xclient.format = 32;
    event.xclient.data.l[0] = (long)ping;
    event.xclient.data.l[1] = (long)++serial;
    event.xclient.data.l[2] = (long)window;
    XSendEvent(display, window, False, NoEventMask, &event);
    XFlush(display);
    const long long sent = now_ns();
    int answered = 0;
    while (!stop && !answered) {
      while (!answered && XPending(display)) {
        XEvent reply;
        XNextEvent(display, &reply);
        answered = reply.type == ClientMessage && reply.xclient.message_type == protocols &&
                   (Atom)reply.xclient.data.l[0] == ping &&
                   (unsigned long)reply.xclient.data.l[1] == serial;
      }
      if (!answered) {
        struct pollfd p = {ConnectionNumber(display), POLLIN, 0};
        poll(&p, 1, 100);
      }
    }
    const long long waited = now_ns() - sent;
    if (waited > longest) longest = waited;
    if (answered) {
      ++pings;
      if (waited > 20000000LL) ++over;
    }
    usleep(1000);
  }
  printf("stall %.1f %lld %lld\n", longest / 1e6, pings, over);
  return 0;
}
