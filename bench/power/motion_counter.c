// SPDX-License-Identifier: GPL-3.0-or-later
// Counts the pointer's moves for the power benchmark, through the X server's RECORD extension,
// which sees every motion the server makes, whichever client caused it.
//
//   motion_counter QUIET_MS CAP_MS WATCH_MS
//     Prints "ready" once the server records, then counts MotionNotify events until it reads
//     END_NS from standard input (CLOCK_MONOTONIC, the stream's last write) and the pointer
//     has then been still for QUIET_MS, or CAP_MS have passed since END_NS arrived. Prints
//     "moves COUNT LAST_MS STILL_MOVING X Y": the moves seen, the time from END_NS to the last
//     move, 1 when it was still moving at CAP_MS, and where the last move put the pointer.
//
// The server keeps what it records until 1 KiB (32 events) has gathered or it writes something
// to a client, so the time an event arrives says little. From WATCH_MS after "ready" (set it
// just before the stream's end) a pointer query every 0.1 ms gives the server something to
// write, and each move arrives within about that of being made.

#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <X11/extensions/record.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

static long long now_ns(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1000000000LL + t.tv_nsec;
}

struct tally {
  int recording;
  long long moves;
  long long last_ns;
  int x, y;
};

static void on_data(XPointer closure, XRecordInterceptData* data) {
  struct tally* tally = (struct tally*)closure;
  if (data->category == XRecordStartOfData) {
    tally->recording = 1;
  } else if (data->category == XRecordFromServer && data->data_len > 0) {
    const xEvent* event = (const xEvent*)data->data;
    if ((event->u.u.type & 0x7f) == MotionNotify) {
      ++tally->moves;
      tally->last_ns = now_ns();
      tally->x = event->u.keyButtonPointer.rootX;
      tally->y = event->u.keyButtonPointer.rootY;
    }
  }
  XRecordFreeData(data);
}

int main(int argc, char** argv) {
  if (argc != 4) {
    fprintf(stderr, "usage: motion_counter QUIET_MS CAP_MS WATCH_MS\n");
    return 2;
  }
  const long long quiet_ns = atoll(argv[1]) * 1000000LL;
  const long long cap_ns = atoll(argv[2]) * 1000000LL;
  const long long watch_ns = atoll(argv[3]) * 1000000LL;
  // RECORD wants one connection to set the context up and another that only receives.
  Display* control = XOpenDisplay(NULL);
  Display* data = XOpenDisplay(NULL);
  int major, minor;
  if (!control || !data || !XRecordQueryVersion(control, &major, &minor)) {
    fprintf(stderr, "motion_counter: no X display with RECORD\n");
    return 1;
  }
  XRecordRange* range = XRecordAllocRange();
  range->device_events.first = MotionNotify;
  range->device_events.last = MotionNotify;
  XRecordClientSpec clients = XRecordAllClients;
  XRecordContext context = XRecordCreateContext(control, 0, &clients, 1, &range, 1);
  XSync(control, False);
  struct tally tally = {0, 0, 0, 0, 0};
  if (!context || !XRecordEnableContextAsync(data, context, on_data, (XPointer)&tally)) {
    fprintf(stderr, "motion_counter: cannot record\n");
    return 1;
  }
  while (!tally.recording) XRecordProcessReplies(data);
  printf("ready\n");
  fflush(stdout);
  const long long watch_from = now_ns() + watch_ns;

  long long end_ns = 0, told_ns = 0;
  int still_moving = 0;
  struct pollfd fds[2] = {{ConnectionNumber(data), POLLIN, 0}, {0, POLLIN, 0}};
  for (;;) {
    const int watching = now_ns() >= watch_from;
    if (watching) {
      Window root, child;
      int rx, ry, wx, wy;
      unsigned mask;
      XQueryPointer(control, DefaultRootWindow(control), &root, &child, &rx, &ry, &wx, &wy, &mask);
    }
    poll(fds, end_ns ? 1 : 2, watching ? 0 : 1);
    XRecordProcessReplies(data);
    if (watching) {
      const struct timespec pause = {0, 100000};
      nanosleep(&pause, NULL);
    }
    if (!end_ns && (fds[1].revents & (POLLIN | POLLHUP))) {
      if (scanf("%lld", &end_ns) != 1 || end_ns <= 0) end_ns = now_ns();
      told_ns = now_ns();
    }
    if (!end_ns) continue;
    const long long now = now_ns();
    const long long last = tally.last_ns > end_ns ? tally.last_ns : end_ns;
    if (now - last >= quiet_ns) {
      // Whatever the server still holds comes out with a round trip's answer.
      XSync(control, False);
      for (int i = 0; i < 100; ++i) {
        const struct timespec pause = {0, 1000000};
        nanosleep(&pause, NULL);
        XRecordProcessReplies(data);
      }
      break;
    }
    if (now - told_ns >= cap_ns) {
      still_moving = 1;
      break;
    }
  }
  const double last_ms = tally.last_ns > end_ns ? (tally.last_ns - end_ns) / 1e6 : 0.0;
  printf("moves %lld %.3f %d %d %d\n", tally.moves, last_ms, still_moving, tally.x, tally.y);
  fflush(stdout);
  // The data connection waits for the recording's end, which the server sends once the context
  // goes; leaving closes both connections and frees the context.
  XRecordDisableContext(control, context);
  XRecordFreeContext(control, context);
  XCloseDisplay(control);
  return 0;
}
