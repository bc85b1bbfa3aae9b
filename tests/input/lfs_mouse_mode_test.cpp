// SPDX-License-Identifier: GPL-3.0-or-later
#include "input/lfs_mouse_mode.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>

#include "mode_test_support.h"
#include "support/recording_backend.h"

namespace quorvex {

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

struct LfsMouseModeTest : ::testing::Test {
  LfsMouseModeTest() {
    s.screen_width = 1280;
    s.screen_height = 1024;
  }
  Session s;
  RecordingBackend rec;
  LfsMouseState st;
};

TEST(LfsTarget, SidewaysTiltMapsAcrossTheScreen) {
  const std::pair<int32_t, int32_t> cases[] = {{0, 640},    {135, 960}, {-270, 0}, {270, 1280},
                                               {540, 1920}, {1, 642},   {-1, 638}};
  for (auto [sample_x, target] : cases) EXPECT_EQ(LfsTargetX(1280, sample_x), target) << sample_x;
}

TEST_F(LfsMouseModeTest, PointerMovesAFifthOfTheWayAlongTheCentreLine) {
  const double expected[] = {704, 755.2, 796.16};
  for (double x : expected) {
    PushSample(s, {135, 99, -40});  // only x steers
    LfsMouseMode(s, rec, st);
    EXPECT_NEAR(st.lfs_pos_x, x, 1e-9);
    EXPECT_EQ(st.lfs_pos_y, 512);
  }
  EXPECT_THAT(rec.Take(),
              ElementsAre(PointerEv(704, 512), PointerEv(755, 512), PointerEv(796, 512)));
  EXPECT_TRUE(s.acc_delta_queue.value.empty());
}

// Each step rounds its two products and their sum apart. A multiply and add fused into one
// rounding (as arm64 compilers do unless told not to) lands just below these whole numbers, and
// the pointer one pixel short: the same samples must place it alike on every processor.
TEST_F(LfsMouseModeTest, StepRoundsAlikeOnEveryProcessor) {
  struct Case {
    int32_t width, sample_x, pointer_x;
  };
  for (const Case c : {Case{800, 270, 480}, Case{100, 270, 60}, Case{162, 135, 89},
                       Case{400, 270, 240}, Case{700, 270, 420}}) {
    s.screen_width = c.width;
    st = {};
    PushSample(s, {c.sample_x, 0, 0});
    LfsMouseMode(s, rec, st);
    EXPECT_THAT(rec.Take(), ElementsAre(PointerEv(c.pointer_x, 512))) << c.width;
  }
}

TEST_F(LfsMouseModeTest, NoSampleNoPointer) {
  LfsMouseMode(s, rec, st);
  EXPECT_TRUE(st.initialised);
  EXPECT_EQ(st.lfs_pos_x, 640);
  EXPECT_THAT(rec.Take(), IsEmpty());
}

TEST_F(LfsMouseModeTest, KeyTable) {
  const auto tap = [](int vk) { return std::vector<InputEvent>{KeyEv(vk, 0), KeyEv(vk, kKeyUp)}; };
  struct Case {
    int32_t code;
    std::vector<InputEvent> on_down, on_up;
  };
  const std::vector<Case> cases = {
      {42, tap('A'), {}},
      {48, tap('Z'), {}},
      {49, {KeyEv('W', 0)}, {KeyEv('W', kKeyUp)}},
      {52, {KeyEv('S', 0)}, {KeyEv('S', kKeyUp)}},
      {167, {}, {}},
      {50, {}, {}},
  };
  for (const Case& c : cases) {
    PushKeys(s, c.code, 0);
    LfsMouseMode(s, rec, st);
    EXPECT_EQ(rec.Take(), c.on_down) << "down " << c.code;
    PushKeys(s, 0, c.code);
    LfsMouseMode(s, rec, st);
    EXPECT_EQ(rec.Take(), c.on_up) << "up " << c.code;
  }
}

TEST_F(LfsMouseModeTest, ThrottleHeldAcrossCallsAndBrakeReleasedInTheSameCall) {
  PushKeys(s, 49, 0);
  LfsMouseMode(s, rec, st);
  for (int i = 0; i < 5; ++i) LfsMouseMode(s, rec, st);
  PushKeys(s, 52, 49);
  LfsMouseMode(s, rec, st);
  EXPECT_THAT(rec.Take(), ElementsAre(KeyEv('W', 0), KeyEv('W', kKeyUp), KeyEv('S', 0)));
}

// The pointer is placed through a backend that knows no screen of its own (uinput) as well.
TEST_F(LfsMouseModeTest, PlacesThePointerWhereTheBackendCannotAskTheDisplay) {
  UinputOnPipes uinput;
  PushSample(s, {0, 0, 0});
  LfsMouseMode(s, *uinput.backend, st);
  EXPECT_THAT(uinput.AbsolutePointer(), ElementsAre(std::pair(32793, 32800)));  // (640, 512)
}

TEST_F(LfsMouseModeTest, ATapHasItsPause) {
  PushKeys(s, 42, 0);
  LfsMouseMode(s, rec, st);
  const auto events = rec.Take();
  ASSERT_EQ(events.size(), 2u);
  using ms = std::chrono::duration<double, std::milli>;
  EXPECT_GE(ms(events[1].when - events[0].when).count(), 1.0);
}

}  // namespace

}  // namespace quorvex
