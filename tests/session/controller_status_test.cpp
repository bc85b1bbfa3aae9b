// SPDX-License-Identifier: GPL-3.0-or-later
#include "session/controller_status.h"

#include <gtest/gtest.h>

#include <functional>

namespace quorvex {

namespace {

ControllerStatus Running() {
  ControllerStatus s;
  s.state = LinkState::kRunning;
  s.paused = false;
  s.port = "/dev/rfcomm0";
  s.ports = {"/dev/rfcomm0"};
  s.sample = {10, 20, 30};
  s.sample_label = "Acc x: 10";
  s.sample_rate = 100;
  s.latency_ms = 0.25;
  return s;
}

// Only a status that differs in its readout alone may wait for the window's pace; anything else
// that changed with it goes at once.
TEST(ControllerStatus, DiffersInReadoutOnlyWhereNothingButTheReadoutChanged) {
  struct Case {
    const char* what;
    std::function<void(ControllerStatus&)> change;
    bool readout_only;
  } cases[] = {
      {"nothing", [](ControllerStatus&) {}, false},
      {"the sample", [](ControllerStatus& s) { s.sample.x = 11; }, true},
      {"its text", [](ControllerStatus& s) { s.sample_label = "Acc x: 11"; }, true},
      {"the rate", [](ControllerStatus& s) { s.sample_rate = 99; }, true},
      {"the latency", [](ControllerStatus& s) { s.latency_ms = 0.5; }, true},
      {"the rate to none, which hides the readout", [](ControllerStatus& s) { s.sample_rate = 0; },
       false},
      {"the sample and the pause",
       [](ControllerStatus& s) {
         s.sample.x = 11;
         s.paused = true;
       },
       false},
      {"the sample and the ports found",
       [](ControllerStatus& s) {
         s.sample.x = 11;
         s.ports.push_back("/dev/ttyACM0");
       },
       false},
      {"the sample and a failed command",
       [](ControllerStatus& s) {
         s.sample.x = 11;
         s.failed_command = "xterm";
       },
       false},
      {"the port alone", [](ControllerStatus& s) { s.port = "/dev/ttyACM0"; }, false},
  };
  for (const Case& c : cases) {
    ControllerStatus next = Running();
    c.change(next);
    EXPECT_EQ(DiffersInReadoutOnly(next, Running()), c.readout_only) << c.what;
    EXPECT_EQ(DiffersInReadoutOnly(Running(), next), c.readout_only) << c.what << ", reversed";
  }
}

}  // namespace

}  // namespace quorvex
