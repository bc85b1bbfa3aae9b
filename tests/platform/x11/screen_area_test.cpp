// SPDX-License-Identifier: GPL-3.0-or-later
// The modes and absolute moves cover the primary monitor in the X server's own pixels: on a
// desktop of two monitors side by side, the middle is the middle of the primary one, whatever
// size the window library believes the screen to be.

#include <gtest/gtest.h>

#include <memory>
#include <utility>

#include "core/session.h"
#include "input/input_ops.h"
#include "input/lfs_mouse_mode.h"
#include "input/mode_test_support.h"
#include "input/mouse_mode.h"
#include "platform/x11/input_backend_xtest.h"
#include "support/run_program.h"
#include "support/x_probe.h"
#include "support/xvfb.h"

namespace quorvex {

namespace {

class TwoMonitors : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!server_.ok()) GTEST_SKIP() << "Xvfb did not start";
    in_ = OpenXTestBackend(server_.display().c_str());
    ASSERT_NE(in_, nullptr);
    probe_ = std::make_unique<XProbe>(server_.display());
  }
  void Monitors(const char* left, const char* right) {
    ASSERT_EQ(RunProgram(server_.display(),
                         {"xrandr", "--setmonitor", left, "1920/508x1080/286+0+0", "none"}),
              0);
    ASSERT_EQ(RunProgram(server_.display(),
                         {"xrandr", "--setmonitor", right, "1920/508x1080/286+1920+0", "none"}),
              0);
  }
  // The pointer as the server has it once every event sent has arrived.
  std::pair<int, int> Pointer() {
    in_->Sync();
    const XProbe::Pointer p = probe_->QueryPointer();
    return {p.x, p.y};
  }

  Xvfb server_{3840, 1080};
  std::unique_ptr<InputBackend> in_;
  std::unique_ptr<XProbe> probe_;
};

TEST_F(TwoMonitors, TheFirstMonitorWhenNoneIsPrimary) {
  Monitors("left", "right");
  EXPECT_EQ(in_->ScreenRect(), (ScreenArea{0, 0, 1920, 1080}));
  SendMouseMoveTo(*in_, 960, 540, 1920, 1080);
  EXPECT_EQ(Pointer(), std::pair(960, 540));
}

TEST_F(TwoMonitors, ThePrimaryMonitorWithItsOffset) {
  Monitors("left", "*right");
  EXPECT_EQ(in_->ScreenRect(), (ScreenArea{1920, 0, 1920, 1080}));
  SendMouseMoveTo(*in_, 960, 540, 1920, 1080);
  EXPECT_EQ(Pointer(), std::pair(2880, 540));
  SendMouseMoveTo(*in_, 0, 0, 1920, 1080);
  EXPECT_EQ(Pointer(), std::pair(1920, 0));
}

TEST_F(TwoMonitors, TheModesCoverThePrimaryMonitor) {
  Monitors("left", "*right");
  Session s;
  s.screen_width = 1280;  // what a window library in logical pixels may say: not used
  s.screen_height = 720;
  MouseModeState mouse;
  PushSample(s, {0, 0, 0});  // the middle
  MouseMode(s, *in_, mouse);
  EXPECT_EQ(Pointer(), std::pair(2880, 540));

  LfsMouseState lfs;
  PushSample(s, {-270, 0, 0});  // the left edge, a fifth of the way from the middle
  LfsMouseMode(s, *in_, lfs);
  EXPECT_EQ(Pointer(), std::pair(1920 + 768, 540));
}

// "Point to" stores what the move replays: the pointer's place on the primary monitor.
TEST_F(TwoMonitors, APointedPlaceReplaysToTheSamePlace) {
  Monitors("left", "*right");
  const std::pair<int, int> places[] = {{2000, 300}, {3839, 1079}, {1920, 0}};
  for (auto [x, y] : places) {
    SetPointerPos(*in_, x, y);
    int px = 0, py = 0;
    ASSERT_TRUE(in_->PointerPos(px, py));
    const ScreenArea screen = in_->ScreenRect();
    const auto [mx, my] = MovePointOfPointer(screen, px, py);
    SetPointerPos(*in_, 5, 5);
    SendMouseMoveTo(*in_, mx, my, screen.width, screen.height);
    EXPECT_EQ(Pointer(), std::pair(x, y));
  }
}

}  // namespace

}  // namespace quorvex
