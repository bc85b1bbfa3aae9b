// SPDX-License-Identifier: GPL-3.0-or-later
// The window's thread and the reaction thread inject through one backend at the same time.

#include <gtest/gtest.h>

#include <thread>

#include "input/input_ops.h"
#include "platform/x11/input_backend_xtest.h"
#include "support/x_probe.h"
#include "support/xvfb.h"

namespace quorvex {

namespace {

TEST(XTestConcurrency, TwoThreadsInjectAtOnceWithoutLosingEvents) {
  Xvfb server(1280, 1024);
  if (!server.ok()) GTEST_SKIP() << "Xvfb did not start";
  auto in = OpenXTestBackend(server.display().c_str());
  ASSERT_NE(in, nullptr);
  XProbe probe(server.display());
  probe.OpenWindow(ButtonPressMask);
  SetPointerPos(*in, 640, 512);
  probe.Drain();

  constexpr int kRounds = 150;
  // One thread places the pointer (always inside the window) and types; the other turns the
  // wheel away from the user and moves the pointer back and forth.
  std::thread window_thread([&] {
    for (int i = 0; i < kRounds; ++i) {
      SetPointerPos(*in, 100 + i, 100 + i);
      SendKeyHit(*in, 'A' + i % 26, i % 8);
    }
  });
  std::thread reaction_thread([&] {
    for (int i = 0; i < kRounds; ++i) {
      SendMouseWheel(*in, 120);
      SendMouseMove(*in, i % 2 ? 5 : -5, 0);
    }
  });
  window_thread.join();
  reaction_thread.join();

  int wheel_presses = 0;
  while (auto e = probe.NextEvent(wheel_presses < kRounds ? 2000 : 100)) {
    if (e->type == ButtonPress && e->xbutton.button == 4) ++wheel_presses;
  }
  EXPECT_EQ(wheel_presses, kRounds);
  EXPECT_FALSE(probe.AnyKeyDown());

  SetPointerPos(*in, 321, 123);
  in->Sync();
  const auto p = probe.QueryPointer();
  EXPECT_EQ(std::pair(p.x, p.y), std::pair(321, 123));
}

}  // namespace

}  // namespace quorvex
