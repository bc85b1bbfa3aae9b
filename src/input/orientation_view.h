// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The window's hidden orientation view: a drag over the paint box `img` turns a pair of view
// angles, from which a view direction follows. Nothing draws the view or reads its state; it
// is kept so that the window carries all of its members and handlers.

#include <cstdint>
#include <memory>
#include <vector>

namespace quorvex {

struct Vertex {
  double x = 0, y = 0, z = 0;
  std::vector<int32_t> links;  // indexes of joined vertices
};

// The vertex store of the view. Owning the vertices means destroying the CELL frees them all.
struct CELL {
  std::vector<std::unique_ptr<Vertex>> vertices;
  int32_t value = -1;
};

struct ViewPoint {
  int32_t x = 0, y = 0;
};

struct ViewAngles {
  double a = 0, b = 0;
};

struct ViewDrag {
  bool pressed = false;
  ViewPoint press;          // view_pointer at the press
  ViewAngles press_angles;  // view_rotation at the press
};

struct ViewDirection {
  double x = 0, y = 0, z = 0;
};

struct OrientationView {
  ViewPoint view_pointer;  // y counted from the bottom: view_height - 1 - y
  int32_t view_height = 0;
  ViewAngles view_rotation;
  ViewDrag view_drag;
  ViewDirection view_direction;
  CELL view_cells;
};

// The three mouse events of `img`, with the pointer position in the paint box's pixels.
void imgMouseDown(OrientationView& view, int32_t x, int32_t y);
void imgMouseMove(OrientationView& view, int32_t x, int32_t y);
void imgMouseUp(OrientationView& view, int32_t x, int32_t y);

}  // namespace quorvex
