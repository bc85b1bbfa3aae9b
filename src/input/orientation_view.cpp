// SPDX-License-Identifier: GPL-3.0-or-later
#include "input/orientation_view.h"

namespace quorvex {

namespace {

// 64-bit arithmetic wrapped back to 32 bits: extreme positions wrap instead of overflowing.
ViewPoint FromBottom(const OrientationView& view, int32_t x, int32_t y) {
  return {x, static_cast<int32_t>(int64_t{view.view_height} - 1 - y)};
}

}  // namespace

void imgMouseDown(OrientationView& view, int32_t x, int32_t y) {
  view.view_pointer = FromBottom(view, x, y);
  view.view_drag.press_angles = view.view_rotation;
  view.view_drag.press = view.view_pointer;
  view.view_drag.pressed = true;
}

void imgMouseMove(OrientationView& view, int32_t x, int32_t y) {
  view.view_pointer = FromBottom(view, x, y);
  if (view.view_drag.pressed) {
    const ViewDrag& drag = view.view_drag;
    const int64_t dx = int64_t{drag.press.x} - view.view_pointer.x;
    const int64_t dy = int64_t{drag.press.y} - view.view_pointer.y;
    view.view_rotation = {drag.press_angles.a + static_cast<double>(static_cast<int32_t>(dx)),
                          drag.press_angles.b + static_cast<double>(static_cast<int32_t>(dy))};
  }
  view.view_direction = {view.view_rotation.b * 0.01, 0, view.view_rotation.a * 0.01};
}

void imgMouseUp(OrientationView& view, int32_t, int32_t) {
  view.view_drag.pressed = false;
}

}  // namespace quorvex
