// SPDX-License-Identifier: GPL-3.0-or-later
// Watches the X pointer for the power benchmark.
//
//   pointer_probe latency FD COUNT PERIOD_MS
//     Writes COUNT sample lines to FD (the master of the port's pty), one each PERIOD_MS, the
//     x value alternating so that every sample moves the pointer, and times from the write's
//     return (the sample's last byte is in the port) until XQueryPointer sees the pointer move.
//     Prints "latency MEDIAN_MS P99_MS MAX_MS MOVED COUNT".
//   pointer_probe settle END_NS QUIET_MS CAP_MS
//     Polls the pointer every millisecond until it has not moved for QUIET_MS, or CAP_MS have
//     passed; prints "settle MS STILL_MOVING": the time from END_NS (CLOCK_MONOTONIC, the
//     flood's last write) to the pointer's last move, and 1 when it was still moving at CAP_MS.

#include <X11/Xlib.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

static long long now_ns(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1000000000LL + t.tv_nsec;
}

static void pointer(Display* display, int* x, int* y) {
  Window root, child;
  int wx, wy;
  unsigned mask;
  XQueryPointer(display, DefaultRootWindow(display), &root, &child, x, y, &wx, &wy, &mask);
}

static int by_value(const void* a, const void* b) {
  const double d = *(const double*)a - *(const double*)b;
  return (d > 0) - (d < 0);
}

static int latency(Display* display, int fd, int count, int period_ms) {
  double* ms = calloc(count, sizeof *ms);
  int moved = 0;
  long long next = now_ns();
  for (int i = 0; i < count; ++i) {
    int x0, y0, x, y;
    pointer(display, &x0, &y0);
    char line[32];
    const int n = snprintf(line, sizeof line, "a %d 0 52\r\n", i % 2 ? 200 : -200);
    if (write(fd, line, n) != n) break;
    const long long written = now_ns();
    long long seen = 0;
    while (now_ns() - written < 100000000LL) {
      pointer(display, &x, &y);
      if (x != x0 || y != y0) {
        seen = now_ns();
        break;
      }
    }
    if (seen) ms[moved++] = (seen - written) / 1e6;
    next += period_ms * 1000000LL;
    const long long wait = next - now_ns();
    if (wait > 0) {
      struct timespec t = {wait / 1000000000LL, wait % 1000000000LL};
      nanosleep(&t, NULL);
    }
  }
  qsort(ms, moved, sizeof *ms, by_value);
  if (moved == 0) {
    printf("latency nan nan nan 0 %d\n", count);
  } else {
    printf("latency %.3f %.3f %.3f %d %d\n", ms[moved / 2], ms[moved * 99 / 100], ms[moved - 1],
           moved, count);
  }
  free(ms);
  return 0;
}

static int settle(Display* display, long long end_ns, int quiet_ms, int cap_ms) {
  int px, py;
  pointer(display, &px, &py);
  long long last_move = end_ns;
  const long long start = now_ns();
  int still_moving = 0;
  for (;;) {
    const struct timespec ms = {0, 1000000};
    nanosleep(&ms, NULL);
    int x, y;
    pointer(display, &x, &y);
    const long long now = now_ns();
    if (x != px || y != py) {
      px = x;
      py = y;
      last_move = now;
    }
    if (now - last_move >= quiet_ms * 1000000LL) break;
    if (now - start >= cap_ms * 1000000LL) {
      still_moving = 1;
      break;
    }
  }
  printf("settle %.1f %d\n", (last_move - end_ns) / 1e6, still_moving);
  return 0;
}

int main(int argc, char** argv) {
  Display* display = XOpenDisplay(NULL);
  if (!display) {
    fprintf(stderr, "pointer_probe: no X display\n");
    return 1;
  }
  if (argc == 5 && strcmp(argv[1], "latency") == 0) {
    return latency(display, atoi(argv[2]), atoi(argv[3]), atoi(argv[4]));
  }
  if (argc == 5 && strcmp(argv[1], "settle") == 0) {
    return settle(display, atoll(argv[2]), atoi(argv[3]), atoi(argv[4]));
  }
  fprintf(stderr,
          "usage: pointer_probe latency FD COUNT PERIOD_MS | settle END_NS QUIET_MS CAP_MS\n");
  return 2;
}
