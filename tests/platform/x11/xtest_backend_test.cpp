// SPDX-License-Identifier: GPL-3.0-or-later
#include <X11/keysym.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include "input/input_ops.h"
#include "platform/keys/vk_table.h"
#include "platform/x11/input_backend_xtest.h"
#include "support/wait_for.h"
#include "support/x_probe.h"
#include "support/xvfb.h"

namespace quorvex {

namespace {

using ::testing::ElementsAreArray;

class XTestBackendTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { server_ = new Xvfb(1280, 1024); }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }

  void SetUp() override {
    if (!server_->ok()) GTEST_SKIP() << "Xvfb did not start";
    in_ = OpenXTestBackend(server_->display().c_str());
    ASSERT_NE(in_, nullptr);
    probe_ = std::make_unique<XProbe>(server_->display());
    ASSERT_NE(probe_->d, nullptr);
  }

  // The pointer as the server has it once every event sent has arrived: the backend only
  // flushes its moves, and the probe is another connection.
  XProbe::Pointer Pointer() {
    in_->Sync();
    return probe_->QueryPointer();
  }

  static Xvfb* server_;
  std::unique_ptr<InputBackend> in_;
  std::unique_ptr<XProbe> probe_;
};

Xvfb* XTestBackendTest::server_ = nullptr;

TEST(XTestBackend, NoDisplayNoBackend) {
  EXPECT_EQ(OpenXTestBackend(":9999"), nullptr);
}

TEST_F(XTestBackendTest, PlacementAndRelativeMovesReachThePointer) {
  SetPointerPos(*in_, 100, 200);
  auto p = Pointer();
  EXPECT_EQ(std::pair(p.x, p.y), std::pair(100, 200));

  const std::pair<int, int> moves[] = {{30, -50}, {-1, 1}, {0, 0}, {-129, -150}};
  int x = 100, y = 200;
  for (auto [dx, dy] : moves) {
    SendMouseMove(*in_, dx, dy);
    x += dx;
    y += dy;
    p = Pointer();
    EXPECT_EQ(std::pair(p.x, p.y), std::pair(x, y)) << "after " << dx << "," << dy;
  }

  SetPointerPos(*in_, 5000, -10);  // the server keeps the pointer on the screen
  p = Pointer();
  EXPECT_EQ(std::pair(p.x, p.y), std::pair(1279, 0));

  // Beyond the 16 bits of the protocol's coordinates the pointer still goes to the nearer edge,
  // and a long relative move keeps its direction.
  SetPointerPos(*in_, 40000, -40000);
  p = Pointer();
  EXPECT_EQ(std::pair(p.x, p.y), std::pair(1279, 0));
  SetPointerPos(*in_, -70000, 70000);
  p = Pointer();
  EXPECT_EQ(std::pair(p.x, p.y), std::pair(0, 1023));
  SetPointerPos(*in_, 640, 512);
  SendMouseMove(*in_, 50300, -40000);
  p = Pointer();
  EXPECT_EQ(std::pair(p.x, p.y), std::pair(1279, 0));
  SendMouseMove(*in_, -100000, 2147483647);
  p = Pointer();
  EXPECT_EQ(std::pair(p.x, p.y), std::pair(0, 1023));

  SetPointerPos(*in_, 5000, -10);
  int qx = 0, qy = 0;
  EXPECT_TRUE(in_->PointerPos(qx, qy));
  EXPECT_EQ(std::pair(qx, qy), std::pair(1279, 0));
  EXPECT_EQ(in_->ScreenRect(), (ScreenArea{0, 0, 1280, 1024}));
}

// A move waits for no answer of the server: a stopped server holds none of them up (until the
// socket to it fills), and once it runs again they arrive in order.
TEST_F(XTestBackendTest, PointerMovesLeaveWithoutARoundTripToTheServer) {
  SetPointerPos(*in_, 0, 0);
  in_->Sync();
  ASSERT_EQ(kill(server_->pid(), SIGSTOP), 0);
  std::atomic<bool> moved = false;
  std::thread mover([&] {
    for (int i = 0; i < 10; ++i) {
      SetPointerPos(*in_, 10 + i, 20);
      SendMouseMove(*in_, 1, 1);
    }
    moved = true;
  });
  const bool moved_while_stopped = WaitFor(30000, [&] { return moved.load(); });
  kill(server_->pid(), SIGCONT);
  mover.join();
  EXPECT_TRUE(moved_while_stopped);
  const auto p = Pointer();
  EXPECT_EQ(std::pair(p.x, p.y), std::pair(20, 21));
}

TEST_F(XTestBackendTest, AbsoluteMovesLandOnTheScaledPixel) {
  const std::pair<int, int> pixels[] = {{0, 0}, {640, 512}, {1279, 1023}, {1, 1}, {333, 777}};
  for (auto [x, y] : pixels) {
    SendMouseMoveTo(*in_, x, y, 1280, 1024);
    const auto p = Pointer();
    EXPECT_EQ(std::pair(p.x, p.y), std::pair(x, y));
  }
}

TEST_F(XTestBackendTest, AButtonShowsInTheMaskWhileHeld) {
  const std::pair<int, unsigned> buttons[] = {{0, Button1Mask}, {1, Button3Mask}, {2, Button2Mask}};
  for (auto [button, mask] : buttons) {
    SendMouseDown(*in_, button);
    EXPECT_EQ(Pointer().mask & 0x1F00, mask) << "button " << button;
    SendMouseUp(*in_, button);
    EXPECT_EQ(Pointer().mask & 0x1F00, 0u) << "button " << button;
  }
  SendMouseDown(*in_, 3);  // no such button: nothing
  EXPECT_EQ(Pointer().mask & 0x1F00, 0u);
}

TEST_F(XTestBackendTest, AKeyIsDownInTheKeymapUntilReleased) {
  const std::pair<uint8_t, KeySym> keys[] = {
      {'A', XK_a},          {'7', XK_7},       {0x25, XK_Left},       {0x2E, XK_Delete},
      {0x70, XK_F1},        {0x7B, XK_F12},    {0x60, XK_KP_0},       {0x6B, XK_KP_Add},
      {0xBA, XK_semicolon}, {0xBB, XK_equal},  {0xDE, XK_apostrophe}, {0xA1, XK_Shift_R},
      {0xA3, XK_Control_R}, {0x0D, XK_Return}, {0x20, XK_space},      {0x5B, XK_Super_L}};
  for (auto [vk, keysym] : keys) {
    SendKeyDown(*in_, vk, 0);
    EXPECT_TRUE(probe_->KeyDown(keysym)) << "vk " << int(vk);
    SendKeyUp(*in_, vk, 0);
    EXPECT_FALSE(probe_->AnyKeyDown()) << "vk " << int(vk);
  }
}

// The keys of a 105-key PC keyboard all exist on the server's default keyboard; others (F13 and
// up, some media keys) are dropped where the keyboard lacks them.
TEST_F(XTestBackendTest, EveryKeyOfAPcKeyboardHasAKeycode) {
  const auto on_pc_keyboard = [](int vk) {
    return (vk >= 0x08 && vk <= 0x28 && vk != 0x0C && vk != 0x15 && vk != 0x19 && vk != 0x1C &&
            vk != 0x1D) ||
           vk == 0x2C || vk == 0x2D || vk == 0x2E || (vk >= '0' && vk <= 'Z') ||
           (vk >= 0x5B && vk <= 0x5D) || (vk >= 0x60 && vk <= 0x7B && vk != 0x6C) || vk == 0x90 ||
           vk == 0x91 || (vk >= 0xA0 && vk <= 0xA5) || vk >= 0xBA;
  };
  int checked = 0;
  for (const VkMapping& m : VkMappings()) {
    if (!on_pc_keyboard(m.vk)) continue;
    ++checked;
    EXPECT_NE(XKeysymToKeycode(probe_->d, m.keysym), 0) << "vk " << int(m.vk);
  }
  EXPECT_GT(checked, 100);
}

TEST_F(XTestBackendTest, AKeyWithoutAMappingIsDropped) {
  for (uint8_t vk : {0x00, 0x07, 0x0A, 0xFF, 0x87 /* F24: not on this keyboard */}) {
    SendKeyDown(*in_, vk, 0);
    EXPECT_FALSE(probe_->AnyKeyDown()) << "vk " << int(vk);
  }
}

TEST_F(XTestBackendTest, ModifiersAreHeldAroundTheKey) {
  probe_->OpenWindow(KeyPressMask | KeyReleaseMask);
  probe_->Drain();
  SendKeyDown(*in_, 'A', kModShift | kModAlt | kModCtrl);
  EXPECT_TRUE(probe_->KeyDown(XK_Shift_L));
  EXPECT_TRUE(probe_->KeyDown(XK_Alt_L));
  EXPECT_TRUE(probe_->KeyDown(XK_Control_L));
  SendKeyUp(*in_, 'A', kModShift | kModAlt | kModCtrl);
  EXPECT_FALSE(probe_->AnyKeyDown());

  std::vector<std::pair<int, KeySym>> seen;
  unsigned state_of_a = 0;
  while (auto e = probe_->NextEvent(seen.size() < 8 ? 2000 : 100)) {
    if (e->type != KeyPress && e->type != KeyRelease) continue;
    const KeySym keysym = XLookupKeysym(&e->xkey, 0);
    if (keysym == XK_a && e->type == KeyPress) state_of_a = e->xkey.state;
    seen.emplace_back(e->type, keysym);
  }
  const std::pair<int, KeySym> expected[] = {{KeyPress, XK_Shift_L},   {KeyPress, XK_Alt_L},
                                             {KeyPress, XK_Control_L}, {KeyPress, XK_a},
                                             {KeyRelease, XK_a},       {KeyRelease, XK_Shift_L},
                                             {KeyRelease, XK_Alt_L},   {KeyRelease, XK_Control_L}};
  EXPECT_THAT(seen, ElementsAreArray(expected));
  EXPECT_EQ(state_of_a & (ShiftMask | ControlMask | Mod1Mask), ShiftMask | ControlMask | Mod1Mask);
}

TEST_F(XTestBackendTest, WheelArrivesAsButtonsFourAndFiveWithTheRemainderCarried) {
  probe_->OpenWindow(ButtonPressMask);
  SetPointerPos(*in_, 640, 512);
  probe_->Drain();
  struct Step {
    int amount;
    std::vector<unsigned> presses;
  };
  const Step steps[] = {
      {120, {4}},
      {-240, {5, 5}},
      {60, {}},
      {60, {4}},
      {-100, {}},
      {-20, {5}},
      {300, {4, 4}},
      {-60, {}},
      {-120, {5}},
      {0, {}},
      // A turn the other way starts from zero: two part-turns up never swallow a notch down.
      {42, {}},
      {42, {}},
      {-120, {5}},
  };
  for (const Step& step : steps) {
    SendMouseWheel(*in_, step.amount);
    std::vector<unsigned> presses;
    while (presses.size() < step.presses.size()) {
      auto e = probe_->NextEvent();
      if (!e) break;
      if (e->type == ButtonPress) presses.push_back(e->xbutton.button);
    }
    auto extra = probe_->NextEvent(50);
    EXPECT_FALSE(extra && extra->type == ButtonPress) << "after " << step.amount;
    EXPECT_EQ(presses, step.presses) << "after " << step.amount;
  }
}

}  // namespace

}  // namespace quorvex
