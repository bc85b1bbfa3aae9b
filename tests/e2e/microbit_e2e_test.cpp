// SPDX-License-Identifier: GPL-3.0-or-later
// The real program under a private X server with the emulated micro:bit (MicroPython behind a
// pty), in what only the micro:bit does: chosen by its setting, or found with none after the
// phone's script fails there, it uploads its script through the raw REPL and waits paused
// ("Paused!" in the window, the pause image on the board); the PC pause key and the logo resume
// and pause it, and SIGTERM stops the script with the REPL's prompt back. A v1 gets a compact
// script of its own and pauses face down, or is said to be unsupported where it does not fit.
// The scenarios that every device runs are in device_e2e_test.
//
// One more case measures, and asserts nothing of speed: the time from the port appearing to
// "Paused!" with no setting, the phone's script going first.

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "e2e/program_on_device_test.h"

namespace quorvex {

namespace {

using Clock = std::chrono::steady_clock;

class MicrobitE2eTest : public ProgramOnDeviceTest {
 protected:
  virtual EmulatedMicrobit::Options BoardOptions() const { return {}; }

  void SetUp() override {
    auto board = std::make_unique<MicrobitUnderTest>(BoardOptions());
    board_ = board.get();
    StartDevice(std::move(board));
  }

  void TouchLogo() {
    ASSERT_TRUE(board_->board().Press("logo"));
    ASSERT_TRUE(board_->board().Release("logo"));
  }

  MicrobitUnderTest* board_ = nullptr;
};

// How the program comes to speak to the board as a micro:bit.
struct ChoiceCase {
  const char* name;
  const char* conf_lines;
  std::vector<std::string> arguments;
  bool phone_first;  // no setting: the phone's script is typed first and fails
};

void PrintTo(const ChoiceCase& c, std::ostream* out) {
  *out << c.name;
}

class MicrobitChoiceTest : public MicrobitE2eTest,
                           public ::testing::WithParamInterface<ChoiceCase> {};

TEST_P(MicrobitChoiceTest, UploadedPausedAndReady) {
  WriteConf(GetParam().conf_lines);
  StartProgram(GetParam().arguments);
  ExpectPaused();
  const std::string link = board_->Link();
  EmulatedMicrobit& board = board_->board();
  if (GetParam().phone_first) {
    EXPECT_EQ(program_.StderrCount("connected to " + link + " as phone"), 1) << Seen();
    EXPECT_EQ(program_.StderrCount("trying the microbit profile on " + link), 1) << Seen();
    EXPECT_NE(board.OutputLog().find("SyntaxError"), std::string::npos)
        << "the phone's script did not fail on the board\n"
        << board.OutputLog();
  } else {
    EXPECT_EQ(program_.StderrCount("connected to " + link + " as microbit"), 1) << Seen();
    EXPECT_EQ(program_.StderrCount("as phone"), 0) << Seen();
  }
  // The script came through the raw REPL and its loop runs.
  EXPECT_NE(board.InputLog().find("def run():"), std::string::npos) << board.InputLog();
  EXPECT_EQ(board.Control("running"), "yes");

  // Ready: P resumes and pauses it again, and so does the logo, with the pause key left at
  // "Keyboard".
  ResumeWithP();
  HitKey(display_, XK_p);
  EXPECT_TRUE(board_->ShowsPaused(kPatientMs)) << Seen();
  EXPECT_TRUE(StatusShows("Paused!")) << Seen();
  TouchLogo();
  EXPECT_TRUE(board_->ShowsRunning(kPatientMs)) << Seen();
  EXPECT_TRUE(StatusShows("Running...")) << Seen();
  TouchLogo();
  EXPECT_TRUE(board_->ShowsPaused(kPatientMs)) << Seen();
  EXPECT_TRUE(StatusShows("Paused!")) << Seen();
  EXPECT_EQ(board.OutputLog().find("k\\x01"), std::string::npos)
      << "the logo sent the phone's Backspace";

  program_.Signal(SIGTERM);
  ExpectStopped();
}

INSTANTIATE_TEST_SUITE_P(
    Choices, MicrobitChoiceTest,
    ::testing::Values(ChoiceCase{"DeviceKeyInConfIni", "device=microbit\r\n", {}, false},
                      ChoiceCase{"DeviceOption", "", {"--device", "microbit"}, false},
                      ChoiceCase{"PortPattern", "device_ports=*/microbit:microbit\r\n", {}, false},
                      ChoiceCase{"NoSetting", "", {}, true}),
    [](const auto& info) { return std::string(info.param.name); });

// The v1: no logo, 10 KB of heap. Found with no setting, it gets its own compact script and is
// paused and resumed by turning it face down.
class MicrobitV1E2eTest : public MicrobitE2eTest {
 protected:
  EmulatedMicrobit::Options BoardOptions() const override { return {.model = "v1"}; }

  // Face down (the display to the floor) until the board shows `image`, then face up until the
  // board has read its accelerometer twice more, so that it has seen the turn.
  void TurnOverUntil(const std::string& image) {
    EmulatedMicrobit& board = board_->board();
    ASSERT_TRUE(board.SetTilt(0, 0, 1000));
    EXPECT_TRUE(board_->Shows(image, kPatientMs)) << Seen();
    const int reads = std::stoi(board.Control("reads"));
    ASSERT_TRUE(board.SetTilt(0, 0, -1000));
    EXPECT_TRUE(
        WaitFor(kPatientMs, [&] { return std::stoi(board.Control("reads")) >= reads + 2; }));
  }
};

TEST_F(MicrobitV1E2eTest, FoundUploadedPausedAndResumedFaceDownAndTilted) {
  EmulatedMicrobit& board = board_->board();
  WriteConf("");
  WarpPointer(display_, 640, 512);
  StartProgram();
  ExpectPaused();
  EXPECT_EQ(program_.StderrCount("trying the microbit profile on " + board.Link()), 1) << Seen();
  EXPECT_NE(board.InputLog().find("os.uname().machine"), std::string::npos);
  EXPECT_NE(board.InputLog().find("def btn(now):"), std::string::npos) << "the v1's script";
  EXPECT_EQ(board.InputLog().find("pin_logo"), std::string::npos) << "the v2's script";

  TurnOverUntil(MicrobitUnderTest::kRunningImage);
  EXPECT_TRUE(StatusShows("Running...")) << Seen();
  ASSERT_TRUE(board.SetTilt(400, 0, -900));
  EXPECT_TRUE(WaitFor(kPatientMs, [&] { return PointerX(display_) > 1000; })) << PointerX(display_);
  ASSERT_TRUE(board.SetTilt(-400, 0, -900));
  EXPECT_TRUE(WaitFor(kPatientMs, [&] { return PointerX(display_) < 300; })) << PointerX(display_);

  TurnOverUntil(MicrobitUnderTest::kPausedImage);
  EXPECT_TRUE(StatusShows("Paused!")) << Seen();
  ResumeWithP();  // the PC's pause key works as with the v2

  program_.Signal(SIGTERM);
  ExpectStopped();
}

// A v1 whose free memory the script does not fit: the window says so, in words.
class MicrobitV1SmallHeapE2eTest : public MicrobitE2eTest {
 protected:
  EmulatedMicrobit::Options BoardOptions() const override { return {.model = "v1", .heap = 2500}; }
};

TEST_F(MicrobitV1SmallHeapE2eTest, TheWindowSaysTheV1IsNotSupported) {
  WriteConf("device=microbit\r\n");
  StartProgram();
  const std::string said = "this micro:bit V1 is not supported";
  EXPECT_TRUE(WaitFor(kPatientMs, [&] { return !texts_.Find(said).empty(); })) << Seen();
  EXPECT_EQ(texts_.Find("Error"), "") << "a Python error shown" << Seen();
  EXPECT_EQ(program_.StderrCount("script started"), 0) << Seen();
  program_.Signal(SIGTERM);
  int status = 0;
  ASSERT_TRUE(program_.Ended(kPatientMs, &status)) << Seen();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

// Not a check of speed: prints the figure for the record, with no setting (the phone's script
// goes first; device_e2e_test measures the micro:bit chosen).
TEST_F(MicrobitE2eTest, MeasuresPlugInToPausedWithNoSetting) {
  const std::string port = dir_.File("port");
  WriteConf("", port);
  StartProgram();
  // The search runs on a list without the port; then the port appears, as a board plugged in.
  ASSERT_TRUE(StatusShows("Searching device...")) << Seen();
  const auto plugged = Clock::now();
  std::filesystem::create_symlink(board_->Link(), port);
  ASSERT_TRUE(StatusShows("Paused!", 2 * kPatientMs)) << Seen();
  const double to_paused = std::chrono::duration<double>(Clock::now() - plugged).count();
  EXPECT_TRUE(board_->ShowsPaused(kPatientMs)) << Seen();
  std::printf("micro:bit, no setting: port appeared -> \"Paused!\" %.2f s\n", to_paused);
  RecordProperty("plug_in_to_paused_s", std::to_string(to_paused));

  program_.Signal(SIGTERM);
  ExpectStopped();
}

}  // namespace

}  // namespace quorvex
