// SPDX-License-Identifier: GPL-3.0-or-later
#include "modes/move_mapping.h"

#include <gtest/gtest.h>

namespace quorvex {

namespace {

TEST(MoveMapping, PositionToStepIsCubic) {
  const struct {
    int position, step;
  } cases[] = {{1000, 1000}, {100, 1}, {500, 125},     {-300, -27},
               {10, 0},      {0, 0},   {-1000, -1000}, {80, 1},  // 0.512 rounds up
               {79, 0},      {-80, -1}};
  for (const auto& c : cases) EXPECT_EQ(MoveStepOfPosition(c.position), c.step) << c.position;
}

TEST(MoveMapping, StepToPositionIsTheCubeRoot) {
  const struct {
    int step, position;
  } cases[] = {{27, 300}, {-1000, -1000}, {1000, 1000}, {1, 100}, {0, 0}, {125, 500}, {-27, -300}};
  for (const auto& c : cases) EXPECT_EQ(MovePositionOfStep(c.step), c.position) << c.step;
}

// A stored step survives being shown on the bar and read back, for every step the bar can make.
TEST(MoveMapping, StepsOfTheBarSurviveTheRoundTrip) {
  for (int p = -1000; p <= 1000; ++p) {
    const int step = MoveStepOfPosition(p);
    EXPECT_EQ(MoveStepOfPosition(MovePositionOfStep(step)), step) << p;
  }
}

}  // namespace

}  // namespace quorvex
