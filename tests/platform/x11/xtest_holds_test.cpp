// SPDX-License-Identifier: GPL-3.0-or-later
// A client killed while it holds keys and a button through XTest leaves them down in the X server;
// the release at start lets go of those and of nothing that another keyboard holds.

#include "platform/x11/xtest_holds.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "support/xvfb.h"

// Xlib's macros must come after every C++ header that uses those words.
#include <X11/extensions/XInput.h>
#include <X11/keysym.h>

#include "support/x_keyboard.h"

namespace quorvex {

namespace {

bool ButtonDown(Display* d, unsigned mask) {
  Window root, child;
  int x, y, wx, wy;
  unsigned state = 0;
  XQueryPointer(d, DefaultRootWindow(d), &root, &child, &x, &y, &wx, &wy, &state);
  return (state & mask) != 0;
}

// A child process that presses W, A and the left button through XTest on `display` and is
// killed with SIGKILL while it holds them; false when it did not get that far.
bool KilledWhileHolding(const std::string& display) {
  int ready[2];
  if (pipe(ready) != 0) return false;
  const pid_t child = fork();
  if (child < 0) return false;
  if (child == 0) {
    close(ready[0]);
    Display* d = XOpenDisplay(display.c_str());
    if (!d) _exit(1);
    XTestFakeKeyEvent(d, XKeysymToKeycode(d, XK_w), True, CurrentTime);
    XTestFakeKeyEvent(d, XKeysymToKeycode(d, XK_a), True, CurrentTime);
    XTestFakeButtonEvent(d, 1, True, CurrentTime);
    XSync(d, False);
    const char byte = 'h';
    if (write(ready[1], &byte, 1) != 1) _exit(1);
    for (;;) pause();
  }
  close(ready[1]);
  pollfd p{ready[0], POLLIN, 0};
  char byte = 0;
  const bool held = poll(&p, 1, 60000) == 1 && read(ready[0], &byte, 1) == 1;
  close(ready[0]);
  kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  return held;
}

// Holds `keysym` on the Xvfb keyboard itself, as the user holding a key on a real keyboard.
bool HoldOnTheServersKeyboard(Display* d, KeySym keysym) {
  int count = 0;
  XDeviceInfo* devices = XListInputDevices(d, &count);
  XDevice* keyboard = nullptr;
  for (int i = 0; i < count && !keyboard; ++i) {
    if (std::string(devices[i].name) == "Xvfb keyboard") keyboard = XOpenDevice(d, devices[i].id);
  }
  if (devices) XFreeDeviceList(devices);
  if (!keyboard) return false;
  XTestFakeDeviceKeyEvent(d, keyboard, XKeysymToKeycode(d, keysym), True, nullptr, 0, CurrentTime);
  XSync(d, False);
  XCloseDevice(d, keyboard);
  return true;
}

TEST(ReleaseXTestHolds, LetsGoOfWhatAKilledClientHeldAndOfNothingElse) {
  Xvfb xvfb;
  if (!xvfb.ok()) GTEST_SKIP() << "Xvfb did not start";
  Display* d = XOpenDisplay(xvfb.display().c_str());
  ASSERT_NE(d, nullptr);
  ASSERT_TRUE(KilledWhileHolding(xvfb.display()));
  ASSERT_TRUE(HoldOnTheServersKeyboard(d, XK_q));
  // The server keeps them: this is what the release is for.
  ASSERT_TRUE(KeyDown(d, XK_w) && KeyDown(d, XK_a) && ButtonDown(d, Button1Mask));

  EXPECT_EQ(ReleaseXTestHolds(xvfb.display().c_str()), (XTestHolds{2, 1}));
  EXPECT_FALSE(KeyDown(d, XK_w));
  EXPECT_FALSE(KeyDown(d, XK_a));
  EXPECT_FALSE(ButtonDown(d, Button1Mask | Button2Mask | Button3Mask));
  EXPECT_TRUE(KeyDown(d, XK_q)) << "a key of another keyboard was released";

  EXPECT_EQ(ReleaseXTestHolds(xvfb.display().c_str()), (XTestHolds{0, 0}));
  XCloseDisplay(d);
}

TEST(ReleaseXTestHolds, NothingWithoutADisplay) {
  EXPECT_EQ(ReleaseXTestHolds(":32766"), (XTestHolds{0, 0}));  // a display nobody serves
}

}  // namespace

}  // namespace quorvex
