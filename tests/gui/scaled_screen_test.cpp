// SPDX-License-Identifier: GPL-3.0-or-later
// At a 200 % scale the window library counts the screen in logical pixels, half the real ones
// in each direction; the Mouse mode still reaches every corner of the real screen.

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <cstdlib>
#include <memory>

// After Qt: Xlib's macros clash with Qt's names.
#include "core/session.h"
#include "input/mouse_mode.h"
#include "platform/x11/input_backend_xtest.h"
#include "support/x_probe.h"
#include "support/xvfb.h"

namespace quorvex {

namespace {

void Push(Session& s, XYZ sample) {
  s.acc_queue.value.push(sample);
  s.acc_delta_queue.value.push({});
}

TEST(ScaledScreen, TheMouseModeReachesTheWholeScreenAtTwiceTheScale) {
  Xvfb server(2560, 1440);
  if (!server.ok()) GTEST_SKIP() << "Xvfb did not start";
  setenv("DISPLAY", server.display().c_str(), 1);
  setenv("QT_QPA_PLATFORM", "xcb", 1);
  setenv("QT_SCALE_FACTOR", "2", 1);
  int argc = 1;
  char name[] = "scaled_screen_test";
  char* argv[] = {name, nullptr};
  QGuiApplication app(argc, argv);
  const QRect logical = QGuiApplication::primaryScreen()->geometry();
  EXPECT_EQ(logical.size(), QSize(1280, 720));

  std::unique_ptr<InputBackend> in = OpenXTestBackend(server.display().c_str());
  ASSERT_NE(in, nullptr);
  Session s;
  s.screen_width = logical.width();  // as the window's status tick has set it
  s.screen_height = logical.height();
  MouseModeState st;
  XProbe probe(server.display());
  // Tilted beyond the right and bottom edges, then beyond the left and top: the pointer reaches
  // each corner.
  const struct {
    XYZ tilt;
    int x, y;
  } corners[] = {{{-70, -140, 0}, 2559, 1439}, {{70, 140, 0}, 0, 0}};
  for (const auto& corner : corners) {
    for (int i = 0; i < 2000; ++i) Push(s, corner.tilt);
    for (int i = 0; i < 2000; ++i) MouseMode(s, *in, st);
    const XProbe::Pointer p = probe.QueryPointer();
    EXPECT_EQ(p.x, corner.x);
    EXPECT_EQ(p.y, corner.y);
  }
}

}  // namespace

}  // namespace quorvex
