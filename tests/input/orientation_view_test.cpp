// SPDX-License-Identifier: GPL-3.0-or-later
#include "input/orientation_view.h"

#include <gtest/gtest.h>

namespace quorvex {

namespace {

TEST(OrientationView, StartsAtRestWithAnEmptyStore) {
  OrientationView view;
  EXPECT_EQ(view.view_height, 0);
  EXPECT_FALSE(view.view_drag.pressed);
  EXPECT_EQ(view.view_rotation.a, 0);
  EXPECT_EQ(view.view_rotation.b, 0);
  EXPECT_TRUE(view.view_cells.vertices.empty());
  EXPECT_EQ(view.view_cells.value, -1);
}

TEST(OrientationView, DragTurnsTheAnglesFromThoseAtThePress) {
  OrientationView view;
  imgMouseDown(view, 10, 20);
  EXPECT_EQ(view.view_pointer.x, 10);
  EXPECT_EQ(view.view_pointer.y, -21);  // counted from the bottom of a 0-high view
  EXPECT_TRUE(view.view_drag.pressed);

  imgMouseMove(view, 15, 20);
  EXPECT_DOUBLE_EQ(view.view_rotation.a, -5);
  EXPECT_DOUBLE_EQ(view.view_rotation.b, 0);
  EXPECT_DOUBLE_EQ(view.view_direction.x, 0);
  EXPECT_DOUBLE_EQ(view.view_direction.y, 0);
  EXPECT_DOUBLE_EQ(view.view_direction.z, -0.05);

  // A second drag starts from the angles the first one left.
  imgMouseUp(view, 15, 20);
  imgMouseDown(view, 0, 0);
  imgMouseMove(view, 2, 10);
  EXPECT_DOUBLE_EQ(view.view_rotation.a, -7);
  EXPECT_DOUBLE_EQ(view.view_rotation.b, 10);
  EXPECT_DOUBLE_EQ(view.view_direction.x, 0.1);
  EXPECT_DOUBLE_EQ(view.view_direction.z, -0.07);
}

TEST(OrientationView, MoveWithoutPressOnlyTracksThePointer) {
  OrientationView view;
  view.view_rotation = {3, 4};
  imgMouseMove(view, 7, 8);
  EXPECT_EQ(view.view_pointer.x, 7);
  EXPECT_EQ(view.view_pointer.y, -9);
  EXPECT_DOUBLE_EQ(view.view_rotation.a, 3);
  EXPECT_DOUBLE_EQ(view.view_rotation.b, 4);
  EXPECT_DOUBLE_EQ(view.view_direction.x, 0.04);
  EXPECT_DOUBLE_EQ(view.view_direction.z, 0.03);

  // After the release, moves no longer turn the view.
  imgMouseDown(view, 0, 0);
  imgMouseUp(view, 0, 0);
  imgMouseMove(view, 50, 50);
  EXPECT_DOUBLE_EQ(view.view_rotation.a, 3);
  EXPECT_DOUBLE_EQ(view.view_rotation.b, 4);
}

TEST(OrientationView, ExtremePositionsWrapWithoutOverflow) {
  OrientationView view;
  imgMouseDown(view, INT32_MAX, INT32_MIN);
  EXPECT_EQ(view.view_pointer.y, INT32_MAX);
  imgMouseMove(view, INT32_MIN, INT32_MAX);
  EXPECT_DOUBLE_EQ(view.view_rotation.a, -1);  // INT32_MAX - INT32_MIN wraps to -1
}

}  // namespace

}  // namespace quorvex
