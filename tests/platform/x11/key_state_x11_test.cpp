// SPDX-License-Identifier: GPL-3.0-or-later
// GoogleTest first: Xlib's macros (None, Bool) would break its headers.
#include <gtest/gtest.h>
// clang-format off
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
// clang-format on
#include <poll.h>
#include <stdlib.h>
#include <time.h>

#include <chrono>
#include <thread>
#include <vector>

#include "platform/x11/key_state_x11.h"
#include "support/run_program.h"
#include "support/xvfb.h"

namespace quorvex {

namespace {

// A private X server, and a second connection of the test's own that presses keys and buttons
// through XTest, as the user would from any program.
class KeyStateX11 : public testing::Test {
 protected:
  void SetUp() override {
    if (!xvfb_.ok()) GTEST_SKIP() << "Xvfb could not start";
    user_ = XOpenDisplay(xvfb_.display().c_str());
    ASSERT_NE(user_, nullptr);
    keys_ = OpenX11KeyState(xvfb_.display().c_str());
    ASSERT_NE(keys_, nullptr);
  }
  void TearDown() override {
    keys_.reset();
    if (user_) XCloseDisplay(user_);
  }

  void Key(KeySym keysym, bool down) {
    XTestFakeKeyEvent(user_, XKeysymToKeycode(user_, keysym), down, CurrentTime);
    XSync(user_, False);
  }
  void Button(unsigned button, bool down) {
    XTestFakeButtonEvent(user_, button, down, CurrentTime);
    XSync(user_, False);
  }

  Xvfb xvfb_;
  Display* user_ = nullptr;
  std::unique_ptr<KeyState> keys_;
};

TEST_F(KeyStateX11, KeyCountsOncePerPressWhicheverProgramHasTheFocus) {
  EXPECT_FALSE(keys_->PressedSincePreviousPoll('P'));
  Key(XK_p, true);
  EXPECT_TRUE(keys_->PressedSincePreviousPoll('P'));
  EXPECT_FALSE(keys_->PressedSincePreviousPoll('P'));  // still held: no new press
  Key(XK_p, false);
  EXPECT_FALSE(keys_->PressedSincePreviousPoll('P'));
  Key(XK_p, true);
  Key(XK_p, false);
  Key(XK_p, true);
  EXPECT_TRUE(keys_->PressedSincePreviousPoll('P'));
  Key(XK_p, false);
}

TEST_F(KeyStateX11, EachKeyRemembersItsOwnPreviousPoll) {
  keys_->PressedSincePreviousPoll('A');
  keys_->PressedSincePreviousPoll(0x74);
  Key(XK_a, true);
  Key(XK_F5, true);
  EXPECT_TRUE(keys_->PressedSincePreviousPoll('A'));
  // The poll of A did not use up the press of F5.
  EXPECT_TRUE(keys_->PressedSincePreviousPoll(0x74));
  EXPECT_FALSE(keys_->PressedSincePreviousPoll(0x74));
  Key(XK_a, false);
  Key(XK_F5, false);
}

TEST_F(KeyStateX11, VirtualKeysFindTheirKeys) {
  struct Case {
    uint32_t vk;
    KeySym pressed;
    bool seen;
  };
  const Case cases[] = {
      {0x13, XK_Pause, true},     {0x20, XK_space, true},
      {0x7B, XK_F12, true},       {'7', XK_7, true},
      {0xBA, XK_semicolon, true}, {0x60, XK_KP_0, true},
      {0x10, XK_Shift_L, true},   {0x10, XK_Shift_R, true},
      {0xA0, XK_Shift_L, true},   {0xA0, XK_Shift_R, false},
      {0xA1, XK_Shift_R, true},   {0x11, XK_Control_R, true},
      {0x12, XK_Alt_L, true},     {'Q', XK_w, false},
      {0x0150, XK_p, false},  // above the virtual-key range: no key
  };
  for (const Case& c : cases) {
    keys_->PressedSincePreviousPoll(c.vk);  // forget earlier cases
    Key(c.pressed, true);
    EXPECT_EQ(keys_->PressedSincePreviousPoll(c.vk), c.seen) << std::hex << c.vk;
    Key(c.pressed, false);
  }
}

// A tap that starts and ends between two polls, as a quick click or key stroke does.
TEST_F(KeyStateX11, TapBetweenPollsCounts) {
  keys_->PressedSincePreviousPoll('P');
  EXPECT_FALSE(keys_->RightButtonDown());
  Key(XK_p, true);
  Key(XK_p, false);
  Button(3, true);
  Button(3, false);
  EXPECT_TRUE(keys_->PressedSincePreviousPoll('P'));
  EXPECT_FALSE(keys_->PressedSincePreviousPoll('P'));
  EXPECT_TRUE(keys_->RightButtonDown());
  EXPECT_FALSE(keys_->RightButtonDown());
}

// Presses made while nobody polled (a right click in another program long before pointing
// starts) do not count at the first poll after the gap.
TEST_F(KeyStateX11, FirstPollAfterAGapOnlyStartsWatching) {
  keys_->PressedSincePreviousPoll('P');
  keys_->RightButtonDown();
  std::this_thread::sleep_for(std::chrono::milliseconds(1200));
  Key(XK_p, true);
  Key(XK_p, false);
  Button(3, true);
  Button(3, false);
  EXPECT_FALSE(keys_->PressedSincePreviousPoll('P'));
  EXPECT_FALSE(keys_->RightButtonDown());
  Key(XK_p, true);
  Button(3, true);
  EXPECT_TRUE(keys_->PressedSincePreviousPoll('P'));
  EXPECT_TRUE(keys_->RightButtonDown());  // held: down now
  Key(XK_p, false);
  Button(3, false);
}

// A key captured as the new PC pause key is polled for the first time right after the press
// that captured it: that press is seen (and swallowed by the window), so the user's next press
// toggles. A press long before the first poll of its key is stale.
TEST_F(KeyStateX11, FirstPollOfAKeySeesOnlyARecentPress) {
  keys_->PressedSincePreviousPoll('P');
  Key(XK_r, true);
  Key(XK_r, false);
  std::this_thread::sleep_for(std::chrono::milliseconds(1200));
  EXPECT_FALSE(keys_->PressedSincePreviousPoll('R'));
  Key(XK_q, true);
  Key(XK_q, false);
  EXPECT_TRUE(keys_->PressedSincePreviousPoll('Q'));
  EXPECT_FALSE(keys_->PressedSincePreviousPoll('Q'));
}

TEST_F(KeyStateX11, KeyHeldBeforeOpeningIsNoPress) {
  Key(XK_p, true);
  keys_ = OpenX11KeyState(xvfb_.display().c_str());
  EXPECT_FALSE(keys_->PressedSincePreviousPoll('P'));
  EXPECT_FALSE(keys_->PressedSincePreviousPoll('P'));
  Key(XK_p, false);
  EXPECT_FALSE(keys_->PressedSincePreviousPoll('P'));
}

TEST_F(KeyStateX11, RightButtonAndPointer) {
  EXPECT_FALSE(keys_->RightButtonDown());
  Button(1, true);
  EXPECT_FALSE(keys_->RightButtonDown());
  Button(1, false);
  Button(3, true);
  EXPECT_TRUE(keys_->RightButtonDown());
  Button(3, false);
  EXPECT_FALSE(keys_->RightButtonDown());

  XTestFakeMotionEvent(user_, -1, 321, 654, CurrentTime);
  XSync(user_, False);
  int x = 0, y = 0;
  ASSERT_TRUE(keys_->PointerPos(&x, &y));
  EXPECT_EQ(x, 321);
  EXPECT_EQ(y, 654);
}

// The reader thread that keeps the record connection drained sleeps until data arrives.
TEST_F(KeyStateX11, IdleWithoutBusyLoop) {
  timespec before{}, after{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &before);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &after);
  const double used = static_cast<double>(after.tv_sec - before.tv_sec) +
                      static_cast<double>(after.tv_nsec - before.tv_nsec) / 1e9;
  EXPECT_LT(used, 0.1);
}

// Everything that went by until the release of `vk`, waiting in poll() on the source's descriptor.
std::vector<KeyEvent> EventsUntilRelease(KeyEventSource& source, uint16_t vk) {
  std::vector<KeyEvent> seen;
  for (;;) {
    pollfd p{source.Fd(), POLLIN, 0};
    if (poll(&p, 1, 5000) != 1) return seen;  // nothing more came
    for (const KeyEvent& e : source.ReadEvents()) {
      seen.push_back(e);
      if (e.vk == vk && !e.down) return seen;
    }
  }
}

TEST_F(KeyStateX11, PressesAndReleasesWakeAPollAsKeyEvents) {
  KeyEventSource* events = keys_->Events();
  ASSERT_NE(events, nullptr);
  pollfd idle{events->Fd(), POLLIN, 0};
  EXPECT_EQ(poll(&idle, 1, 0), 0);
  Key(XK_F5, true);
  Key(XK_F5, true);  // an auto-repeat: no second press
  Key(XK_Shift_R, true);
  Key(XK_Shift_R, false);
  Key(XK_F5, false);
  EXPECT_EQ(EventsUntilRelease(*events, 0x74),
            (std::vector<KeyEvent>{{0x74, true}, {0xA1, true}, {0xA1, false}, {0x74, false}}));
  EXPECT_TRUE(events->ReadEvents().empty());
  EXPECT_EQ(poll(&idle, 1, 0), 0);
}

// The keys are named as the key capture names them: a Latin letter wherever it sits, every
// other key by its US place.
TEST_F(KeyStateX11, KeyEventsFollowTheLayout) {
  ASSERT_EQ(RunProgram(xvfb_.display(), {"setxkbmap", "de"}), 0);
  XCloseDisplay(user_);
  user_ = XOpenDisplay(xvfb_.display().c_str());  // with the new keymap
  KeyEventSource* events = keys_->Events();
  ASSERT_NE(events, nullptr);
  Key(XK_z, true);  // the German z, where a US keyboard has Y
  Key(XK_z, false);
  Key(XK_plus, true);  // the US ] place
  Key(XK_plus, false);
  EXPECT_EQ(EventsUntilRelease(*events, 0xDD),
            (std::vector<KeyEvent>{{'Z', true}, {'Z', false}, {0xDD, true}, {0xDD, false}}));
  // The pause key found by the same rule: a German Z press is the Z key.
  Key(XK_z, true);
  EXPECT_TRUE(keys_->PressedSincePreviousPoll('Z'));
  Key(XK_z, false);
}

TEST(KeyState, WithoutADisplayNothingIsPressed) {
  const char* saved = getenv("DISPLAY");
  const std::string display = saved ? saved : "";
  unsetenv("DISPLAY");
  std::unique_ptr<KeyState> keys = OpenKeyState();
  if (saved) setenv("DISPLAY", display.c_str(), 1);
  ASSERT_NE(keys, nullptr);
  int x = 0, y = 0;
  EXPECT_FALSE(keys->PressedSincePreviousPoll('P'));
  EXPECT_FALSE(keys->RightButtonDown());
  EXPECT_FALSE(keys->PointerPos(&x, &y));
  EXPECT_EQ(OpenX11KeyState(":32766"), nullptr);  // a display nobody serves
}

}  // namespace

}  // namespace quorvex
