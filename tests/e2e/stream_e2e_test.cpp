// SPDX-License-Identifier: GPL-3.0-or-later
// The real program under a private X server with a plain-stream device (a Python writer that
// prints the wire format by itself behind a pty), in what only such a device does: found with no
// setting, nothing typed to it, paused by the PC alone ("Paused!" and "Running..." on the pause
// key P). The scenarios that every device runs are in device_e2e_test.

#include <string>

#include "e2e/program_on_device_test.h"

namespace quorvex {

namespace {

class StreamE2eTest : public ProgramOnDeviceTest {
 protected:
  void SetUp() override {
    auto device = std::make_unique<StreamUnderTest>();
    stream_ = device.get();
    StartDevice(std::move(device));
  }

  StreamUnderTest* stream_ = nullptr;
};

TEST_F(StreamE2eTest, FoundWithNoSettingAndPausedByThePcAlone) {
  WriteConf("");
  StartProgram();
  ExpectPaused();
  EXPECT_EQ(program_.StderrCount("connected to " + stream_->Link() + " as stream"), 1) << Seen();
  EXPECT_TRUE(stream_->NothingTyped()) << Seen();

  // The pause is the PC's: the device is told nothing.
  ResumeWithP();
  HitKey(display_, XK_p);
  EXPECT_TRUE(StatusShows("Paused!")) << Seen();
  ResumeWithP();
  EXPECT_TRUE(stream_->NothingTyped()) << Seen();

  program_.Signal(SIGTERM);
  ExpectStopped();
}

}  // namespace

}  // namespace quorvex
