// SPDX-License-Identifier: GPL-3.0-or-later
#include "input/input_ops.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>

#include "support/recording_backend.h"

namespace quorvex {

namespace {

using ::testing::ElementsAre;
using ms = std::chrono::duration<double, std::milli>;

constexpr int kUp = kKeyUp, kExt = kKeyExtended;

TEST(SendKey, AltLeftHitIsFourEventsWithAPauseBetweenDownAndUp) {
  RecordingBackend rec;
  SendKeyHit(rec, VK_LEFT, kModAlt);
  const auto events = rec.Take();
  ASSERT_THAT(events, ElementsAre(ModEv(VK_LMENU, false), KeyEv(VK_LEFT, kExt),
                                  KeyEv(VK_LEFT, kExt | kUp), ModEv(VK_LMENU, true)));
  const double pause = ms(events[2].when - events[1].when).count();
  EXPECT_GE(pause, 1.0);
  EXPECT_LT(pause, 500.0);
}

TEST(SendKey, AllModifiersPressAndReleaseInTheSameOrder) {
  RecordingBackend rec;
  SendKeyDown(rec, 'A', kModShift | kModAlt | kModCtrl);
  EXPECT_THAT(rec.Take(), ElementsAre(ModEv(VK_LSHIFT, false), ModEv(VK_LMENU, false),
                                      ModEv(VK_LCONTROL, false), KeyEv('A', 0)));
  SendKeyUp(rec, 'A', kModShift | kModAlt | kModCtrl);
  EXPECT_THAT(rec.Take(), ElementsAre(KeyEv('A', kUp), ModEv(VK_LSHIFT, true),
                                      ModEv(VK_LMENU, true), ModEv(VK_LCONTROL, true)));
}

TEST(SendKey, ModifierBitsSelectTheirKeysAndOtherBitsAreIgnored) {
  struct Case {
    uint8_t mods;
    std::vector<InputEvent> presses;
  };
  const Case cases[] = {
      {0, {}},
      {kModShift, {ModEv(VK_LSHIFT, false)}},
      {kModCtrl, {ModEv(VK_LCONTROL, false)}},
      {kModShift | kModCtrl, {ModEv(VK_LSHIFT, false), ModEv(VK_LCONTROL, false)}},
      {0xF8 | kModAlt, {ModEv(VK_LMENU, false)}},
  };
  for (const Case& c : cases) {
    RecordingBackend rec;
    SendKeyDown(rec, 'Q', c.mods);
    std::vector<InputEvent> expected = c.presses;
    expected.push_back(KeyEv('Q', 0));
    EXPECT_EQ(rec.Take(), expected) << "mods " << int(c.mods);
  }
}

// Exactly the ten navigation keys carry the extended flag; the keypad, the right-hand
// modifiers and everything else do not.
TEST(SendKey, OnlyNavigationKeysAreExtended) {
  const std::vector<int> navigation = {0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27, 0x28, 0x2D, 0x2E};
  for (int vk = 0; vk < 256; ++vk) {
    const bool nav = std::find(navigation.begin(), navigation.end(), vk) != navigation.end();
    RecordingBackend rec;
    SendKeyDown(rec, vk, 0);
    SendKeyUp(rec, vk, 0);
    const int ext = nav ? kExt : 0;
    EXPECT_THAT(rec.Take(), ElementsAre(KeyEv(vk, ext), KeyEv(vk, ext | kUp))) << "vk " << vk;
  }
}

TEST(SendMouse, ClickHoldsTheButtonTwentyMilliseconds) {
  RecordingBackend rec;
  SendMouseClick(rec, 2);
  const auto events = rec.Take();
  ASSERT_THAT(events, ElementsAre(ButtonEv(2, true), ButtonEv(2, false)));
  const double held = ms(events[1].when - events[0].when).count();
  EXPECT_GE(held, 20.0);
  EXPECT_LT(held, 1000.0);
}

TEST(SendMouse, SingleEventsPassTheirValuesUnchanged) {
  RecordingBackend rec;
  SendMouseDown(rec, 0);
  SendMouseUp(rec, 1);
  SendMouseMove(rec, -7, 300);
  SendMouseWheel(rec, -120);
  SendMouseWheel(rec, 240);
  SetPointerPos(rec, -5, 5000);
  EXPECT_THAT(rec.Take(), ElementsAre(ButtonEv(0, true), ButtonEv(1, false), MoveByEv(-7, 300),
                                      WheelEv(-120), WheelEv(240), PointerEv(-5, 5000)));
}

TEST(SendMouse, MoveToScalesPixelsTo65535) {
  struct Case {
    int x, y, w, h;
    int ax, ay;
  };
  const Case cases[] = {
      {640, 512, 1280, 1024, 32767, 32767},
      {0, 0, 1280, 1024, 0, 0},
      {1280, 1024, 1280, 1024, 65535, 65535},
      {1279, 1, 1280, 1024, 65483, 63},
      {-1, -640, 1280, 1024, -51, -40959},  // truncates toward zero
      // 40000 * 65535 wraps in 32 bits, as the original arithmetic did.
      {40000, 0, 1280, 1024, int32_t(uint32_t(40000u * 65535u)) / 1280, 0},
  };
  for (const Case& c : cases) {
    RecordingBackend rec;
    SendMouseMoveTo(rec, c.x, c.y, c.w, c.h);
    EXPECT_THAT(rec.Take(), ElementsAre(MoveToEv(c.ax, c.ay))) << c.x << "," << c.y;
  }
}

TEST(SendMouse, MoveToWithoutAScreenSizeSendsNothing) {
  RecordingBackend rec;
  SendMouseMoveTo(rec, 10, 10, 0, 1024);
  SendMouseMoveTo(rec, 10, 10, 1280, -1);
  EXPECT_TRUE(rec.Take().empty());
}

}  // namespace

}  // namespace quorvex
