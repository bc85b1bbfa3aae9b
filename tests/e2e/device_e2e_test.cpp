// SPDX-License-Identifier: GPL-3.0-or-later
// The same scenarios of the real program on each emulated device: the Mouse mode follows the
// tilt and closing the window stops the device's script; the LFS mouse mode holds W while the
// device's '1' is held and SIGTERM stops the script; a user mode's rule fires from the device's
// '3'. One more case measures, and asserts nothing of speed: the time from the port appearing to
// "Paused!", and the pointer moves a second.

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include "core/akcja.h"
#include "core/vocabularies.h"
#include "e2e/program_on_device_test.h"
#include "modes/mode_file.h"
#include "quorvex_version.h"
#include "support/vocabulary_index.h"
#include "support/x_window.h"

namespace quorvex {

namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

class DeviceE2eTest : public ProgramOnDeviceTest,
                      public ::testing::WithParamInterface<const char*> {
 protected:
  void SetUp() override { StartDevice(MakeE2eDevice(GetParam())); }
};

TEST_P(DeviceE2eTest, MouseModeFollowsTheTiltAndClosingTheWindowStopsTheScript) {
  WriteConf(device_->ConfLines());
  WarpPointer(display_, 640, 512);
  StartProgram();
  ExpectPaused();
  EXPECT_EQ(
      program_.StderrCount("connected to " + device_->Link() + " as " + device_->ProfileName()), 1)
      << Seen();
  ResumeWithP();

  // Tilted to the right, the filter moves the pointer there over a few seconds; tilted the
  // other way, it comes back toward the left edge.
  ASSERT_TRUE(device_->SetTilt(Tilt::kRight));
  EXPECT_TRUE(WaitFor(kPatientMs, [&] { return PointerX(display_) > 1000; })) << PointerX(display_);
  ASSERT_TRUE(device_->SetTilt(Tilt::kLeft));
  EXPECT_TRUE(WaitFor(kPatientMs, [&] { return PointerX(display_) < 300; })) << PointerX(display_);

  // The program's top-level window, found by its caption (there is no window manager).
  const Window window = TopLevelWindow(display_, std::string("Quorvex  ") + kVersion);
  ASSERT_NE(window, 0u);
  CloseLikeAWindowManager(display_, window);
  ExpectStopped();
}

TEST_P(DeviceE2eTest, LfsMouseModeHoldsWWhileKeyOneIsHeldAndSigtermStopsTheScript) {
  WriteConf(device_->ConfLines());
  StartProgram({"--mode", "LFS mouse"});
  ExpectPaused();
  ResumeWithP();

  ASSERT_TRUE(device_->Press(DeviceKey::kOne));
  EXPECT_TRUE(WaitFor(kPatientMs, [&] { return KeyDown(display_, XK_w); })) << Seen();
  const int w = XKeysymToKeycode(display_, XK_w);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_TRUE(KeyDown(display_, XK_w)) << "W was let go while '1' is still held";
  EXPECT_EQ(watch_.Count(KeyRelease, w), 0) << "W was let go while '1' is still held";
  ASSERT_TRUE(device_->Release(DeviceKey::kOne));
  EXPECT_TRUE(WaitFor(kPatientMs, [&] { return !KeyDown(display_, XK_w); }));

  program_.Signal(SIGTERM);
  ExpectStopped();
}

TEST_P(DeviceE2eTest, UserModeRuleFiresFromKeyThree) {
  // "3 down -> hit X".
  Akcja hit;
  hit.action = int8_t(ActionIndex("Key3"));
  hit.action_key = ActionCode(hit.action);
  hit.action_updown = -1;
  hit.reaction = int8_t(ReactionIndex("KeyHit"));
  hit.reaction_key = 'X';
  ASSERT_TRUE(SaveModeFile(dir_.File("modes/Hit.ini"), {&hit}));
  WriteConf(device_->ConfLines());
  StartProgram({"--mode", "Hit"});
  ExpectPaused();
  ResumeWithP();

  const int x = XKeysymToKeycode(display_, XK_x);
  ASSERT_TRUE(device_->Press(DeviceKey::kThree));
  EXPECT_TRUE(WaitFor(kPatientMs, [&] { return watch_.Count(KeyPress, x) > 0; }))
      << "'3' did not hit X" << Seen();
  ASSERT_TRUE(device_->Release(DeviceKey::kThree));
  EXPECT_TRUE(WaitFor(kPatientMs, [&] { return watch_.Count(KeyRelease, x) > 0; }));

  program_.Signal(SIGTERM);
  ExpectStopped();
}

// Not a check of speed: prints the figures for the record.
TEST_P(DeviceE2eTest, MeasuresPlugInToPausedAndTheSampleRate) {
  const std::string port = dir_.File("port");
  WriteConf(device_->ConfLines(), port);
  StartProgram();
  // The search runs on a list without the port; then the port appears, as a device plugged in.
  ASSERT_TRUE(StatusShows("Searching device...")) << Seen();
  const auto plugged = Clock::now();
  std::filesystem::create_symlink(device_->Link(), port);
  ASSERT_TRUE(StatusShows("Paused!", 2 * kPatientMs)) << Seen();
  const double to_paused = SecondsSince(plugged);
  EXPECT_TRUE(device_->ShowsPaused(kPatientMs)) << Seen();

  WarpPointer(display_, 640, 512);
  HitKey(display_, XK_p);
  ASSERT_TRUE(StatusShows("Running...")) << Seen();
  ASSERT_TRUE(device_->Circle());
  std::this_thread::sleep_for(std::chrono::seconds(2));
  const int before = watch_.Count(MotionNotify);
  const auto start = Clock::now();
  std::this_thread::sleep_for(std::chrono::seconds(5));
  const double rate = (watch_.Count(MotionNotify) - before) / SecondsSince(start);
  const std::string readout = texts_.Find("samples/s");
  std::printf(
      "%s: port appeared -> \"Paused!\" %.2f s; pointer moves %.1f a second; readout \"%s\"\n",
      GetParam(), to_paused, rate, readout.c_str());
  RecordProperty("plug_in_to_paused_s", std::to_string(to_paused));
  RecordProperty("pointer_moves_per_s", std::to_string(rate));
  RecordProperty("readout", readout);
  EXPECT_GT(rate, 0) << Seen();

  program_.Signal(SIGTERM);
  ExpectStopped();
}

INSTANTIATE_TEST_SUITE_P(Devices, DeviceE2eTest, ::testing::Values("Phone", "Microbit", "Stream"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace

}  // namespace quorvex
