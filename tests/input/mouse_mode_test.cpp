// SPDX-License-Identifier: GPL-3.0-or-later
#include "input/mouse_mode.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>

#include "input/input_ops.h"
#include "mode_test_support.h"
#include "support/recording_backend.h"

namespace quorvex {

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

struct MouseModeTest : ::testing::Test {
  MouseModeTest() {
    s.screen_width = 1280;
    s.screen_height = 1024;
    s.mouse_smooth = 3;
  }
  Session s;
  RecordingBackend rec;
  MouseModeState st;
};

TEST(MouseTarget, TiltMapsToTheScreenEdges) {
  struct Case {
    int32_t sample_x, sample_y, target_x, target_y;
  };
  const Case cases[] = {
      {0, 0, 640, 512},    {0, 70, 0, 512},     {0, -70, 1280, 512}, {35, 0, 640, 0},
      {-35, 0, 640, 1024}, {0, 140, -640, 512}, {1, 1, 631, 498},  // truncation toward zero
      {-1, -1, 649, 526},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MouseTargetX(1280, c.sample_y), c.target_x) << c.sample_y;
    EXPECT_EQ(MouseTargetY(1024, c.sample_x), c.target_y) << c.sample_x;
  }
}

TEST(MouseTarget, HugeSamplesWrapAs32BitArithmetic) {
  // 640 * (2^31 - 1) wraps to -640, and -640 / 70 is -9.
  EXPECT_EQ(MouseTargetX(1280, std::numeric_limits<int32_t>::max()), 649);
  EXPECT_EQ(MouseTargetY(1024, std::numeric_limits<int32_t>::min()), 512);
}

TEST_F(MouseModeTest, FirstCallStartsAtTheCentreAndInertiaDecaysTowardTwo) {
  MouseMode(s, rec, st);
  EXPECT_TRUE(st.initialised);
  EXPECT_EQ(st.mouse_pos_x, 640);
  EXPECT_EQ(st.mouse_pos_y, 512);
  EXPECT_THAT(rec.Take(), IsEmpty());  // no sample, no key: nothing to do
  EXPECT_EQ(st.mouse_inertia, 1.0);

  PushSample(s, {0, 0, 50});
  MouseMode(s, rec, st);
  EXPECT_EQ(st.mouse_inertia, 1.5);
  PushSample(s, {0, 0, 50});
  MouseMode(s, rec, st);
  EXPECT_EQ(st.mouse_inertia, 1.75);
  EXPECT_THAT(rec.Take(), ElementsAre(PointerEv(640, 512), PointerEv(640, 512)));
  EXPECT_TRUE(s.acc_queue.value.empty());
  EXPECT_TRUE(s.acc_delta_queue.value.empty());
  EXPECT_FALSE(s.acc_queue.IsBusy());
  EXPECT_FALSE(s.key_down_queue.IsBusy());
}

// The pointer is placed through a backend that knows no screen of its own (uinput) as well.
TEST_F(MouseModeTest, PlacesThePointerWhereTheBackendCannotAskTheDisplay) {
  UinputOnPipes uinput;
  PushSample(s, {0, 0, 50});
  MouseMode(s, *uinput.backend, st);
  EXPECT_THAT(uinput.AbsolutePointer(), ElementsAre(std::pair(32793, 32800)));  // (640, 512)
}

TEST_F(MouseModeTest, ASmallDistanceMovesLessThanAPixel) {
  st = {true, 640, 512, 2.0};
  PushSample(s, {0, -11, 0});  // target x 740
  MouseMode(s, rec, st);
  EXPECT_NEAR(st.mouse_pos_x, 640.51, 1e-9);
  EXPECT_EQ(st.mouse_pos_y, 512);
  EXPECT_THAT(rec.Take(), ElementsAre(PointerEv(640, 512)));
}

TEST_F(MouseModeTest, SmoothingScalesTheTimeConstant) {
  // One sample toward x 740 from 640 at inertia 2: the step is (0.0001 + 100 / t) * 100.
  const double t_of_smooth[] = {4000, 12000, 20000, 28000, 36000};
  for (int smooth = 1; smooth <= 5; ++smooth) {
    s.mouse_smooth = smooth;
    st = {true, 640, 512, 2.0};
    PushSample(s, {0, -11, 0});
    MouseMode(s, rec, st);
    EXPECT_NEAR(st.mouse_pos_x, 640 + (0.0001 + 100 / t_of_smooth[smooth - 1]) * 100, 1e-9)
        << smooth;
  }
}

TEST_F(MouseModeTest, SmoothingOutsideItsRangeIsTakenAsTheNearestEnd) {
  const std::pair<int, int> cases[] = {{0, 1}, {-7, 1}, {9, 5}};
  for (auto [stray, nearest] : cases) {
    MouseModeState a{true, 640, 512, 2.0}, b = a;
    s.mouse_smooth = stray;
    PushSample(s, {0, -11, 0});
    MouseMode(s, rec, a);
    s.mouse_smooth = nearest;
    PushSample(s, {0, -11, 0});
    MouseMode(s, rec, b);
    EXPECT_EQ(a.mouse_pos_x, b.mouse_pos_x) << stray;
  }
}

TEST_F(MouseModeTest, LeftButtonRaisesTheInertiaWhichThenFallsBack) {
  MouseMode(s, rec, st);
  PushKeys(s, 167, 0);
  MouseMode(s, rec, st);
  EXPECT_EQ(st.mouse_inertia, 1000.0);
  const double expected[] = {501, 251.5, 126.75, 64.375, 33.1875, 17.59375};
  for (double inertia : expected) {
    PushSample(s, {0, 0, 0});
    MouseMode(s, rec, st);
    EXPECT_DOUBLE_EQ(st.mouse_inertia, inertia);
  }
  PushKeys(s, 0, 167);
  MouseMode(s, rec, st);
  EXPECT_EQ(st.mouse_inertia, 1000.0);
  const auto events = rec.Take();
  EXPECT_EQ(events.front(), ButtonEv(0, true));
  EXPECT_EQ(events.back(), ButtonEv(0, false));
}

// Far beyond the edges the blend would overshoot ever further; the pointer must still come
// back as soon as the tilt does.
TEST_F(MouseModeTest, AFarTiltDoesNotLoseThePointer) {
  s.mouse_smooth = 1;
  MouseMode(s, rec, st);
  for (int i = 0; i < 50; ++i) PushSample(s, {-100000, 100000, 0});
  for (int i = 0; i < 50; ++i) MouseMode(s, rec, st);
  EXPECT_TRUE(std::isfinite(st.mouse_pos_x));
  EXPECT_TRUE(std::isfinite(st.mouse_pos_y));
  for (int i = 0; i < 3; ++i) PushSample(s, {0, 0, 0});
  for (int i = 0; i < 3; ++i) MouseMode(s, rec, st);
  EXPECT_EQ(rec.Take().back(), PointerEv(640, 512));
}

TEST_F(MouseModeTest, KeyTablesWithAndWithoutRotateKeys) {
  const auto hit = [](uint8_t vk) {
    return std::vector<InputEvent>{ModEv(VK_LMENU, false), KeyEv(vk, kKeyExtended),
                                   KeyEv(vk, kKeyExtended | kKeyUp), ModEv(VK_LMENU, true)};
  };
  struct Case {
    bool rotate;
    int32_t code;
    std::vector<InputEvent> on_down, on_up;
  };
  const std::vector<Case> cases = {
      {false, 167, {ButtonEv(0, true)}, {ButtonEv(0, false)}},
      {false, 50, {ButtonEv(1, true)}, {ButtonEv(1, false)}},
      {false, 51, {ButtonEv(1, true)}, {ButtonEv(1, false)}},
      {false, 52, {ButtonEv(2, true)}, {ButtonEv(2, false)}},
      {false, 49, {ButtonEv(2, true)}, {ButtonEv(2, false)}},
      {false, 16, {WheelEv(120)}, {}},
      {false, 17, {WheelEv(-120)}, {}},
      {false, 14, hit(VK_LEFT), {}},
      {false, 15, hit(VK_RIGHT), {}},
      {false, 53, {}, {}},  // '5' is not in the table
      {true, 167, {ButtonEv(0, true)}, {ButtonEv(0, false)}},
      {true, 50, {ButtonEv(1, true)}, {ButtonEv(1, false)}},
      {true, 49, {ButtonEv(1, true)}, {ButtonEv(1, false)}},
      {true, 52, {ButtonEv(2, true)}, {ButtonEv(2, false)}},
      {true, 51, {ButtonEv(2, true)}, {ButtonEv(2, false)}},
      {true, 16, {WheelEv(-120)}, {}},
      {true, 17, {WheelEv(120)}, {}},
      {true, 15, hit(VK_LEFT), {}},
      {true, 14, hit(VK_RIGHT), {}},
  };
  for (const Case& c : cases) {
    s.rotateKeys = c.rotate;
    PushKeys(s, c.code, 0);
    MouseMode(s, rec, st);
    EXPECT_EQ(rec.Take(), c.on_down) << "down " << c.code << " rotate " << c.rotate;
    PushKeys(s, 0, c.code);
    MouseMode(s, rec, st);
    EXPECT_EQ(rec.Take(), c.on_up) << "up " << c.code << " rotate " << c.rotate;
  }
}

TEST_F(MouseModeTest, ADownAndAnUpInOneCallAreBothHandled) {
  PushKeys(s, 50, 49);
  PushSample(s, {0, 0, 0});
  MouseMode(s, rec, st);
  EXPECT_THAT(rec.Take(), ElementsAre(PointerEv(640, 512), ButtonEv(1, true), ButtonEv(2, false)));
  EXPECT_TRUE(s.key_down_queue.value.empty());
  EXPECT_TRUE(s.key_up_queue.value.empty());
}

TEST_F(MouseModeTest, EachCallTakesOneSampleAndOneKeyOfEachKind) {
  PushSample(s, {0, 0, 0});
  PushSample(s, {0, 0, 0});
  PushKeys(s, 50, 50);
  PushKeys(s, 52, 0);
  MouseMode(s, rec, st);
  EXPECT_EQ(s.acc_queue.value.size(), 1u);
  EXPECT_EQ(s.acc_delta_queue.value.size(), 1u);
  EXPECT_EQ(s.key_down_queue.value.size(), 1u);
  EXPECT_TRUE(s.key_up_queue.value.empty());
}

TEST_F(MouseModeTest, ThePositionIsTakenOnceAndKeptAcrossScreenChanges) {
  MouseMode(s, rec, st);
  s.screen_width = 1920;
  s.screen_height = 1080;
  MouseMode(s, rec, st);
  EXPECT_EQ(st.mouse_pos_x, 640);
  EXPECT_EQ(st.mouse_pos_y, 512);
}

}  // namespace

}  // namespace quorvex
