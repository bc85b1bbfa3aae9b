// SPDX-License-Identifier: GPL-3.0-or-later
// The emulated micro:bit restarting behind its port while the program types the script, as a
// real board's target resets behind its USB serial chip, whose port stays open: the program
// notices, gets the script in again and ends paused, without the user doing anything; and a board
// that restarts at every upload is not typed at forever without the status saying so.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/clock.h"
#include "devices/profile_chooser.h"
#include "session/session_controller.h"
#include "support/emulated_microbit.h"
#include "support/fake_key_state.h"
#include "support/patience.h"
#include "support/recording_backend.h"
#include "support/recording_diagnostics.h"
#include "support/recording_tone.h"

namespace quorvex {
namespace {

// Lines of the script as the board's input log shows them: its start, which every upload types,
// and its end, after which the upload waits for the board to run what it was typed.
constexpr const char* kScriptStart = "def pause(p=-1):";
constexpr const char* kScriptEnd = "def run():";

size_t Occurrences(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

class MicrobitRestartTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!board_.Start()) GTEST_SKIP() << "the emulated micro:bit is not installed here";
    settings_.sound = false;
    settings_.mode = 2;  // a user mode without rules: the samples go nowhere
    settings_.device_rules = ParseDeviceRules("microbit", "", nullptr);
    controller_ = std::make_unique<SessionController>(
        ControllerEnv{tone_, input_, keys_, diag_, clock_,
                      [this](int) { return std::vector<std::string>{board_.Link()}; }},
        settings_, [this](const ControllerStatus& status) {
          std::lock_guard lock(status_mutex_);
          status_ = status;
        });
    controller_->Start();
  }
  void TearDown() override {
    controller_.reset();
    board_.Stop();
  }

  ControllerStatus Status() {
    std::lock_guard lock(status_mutex_);
    return status_;
  }

  bool Eventually(const std::function<bool()>& done, int ms = kPatientMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
  }

  size_t Said(const std::string& part) {
    size_t count = 0;
    for (const std::string& line : diag_.Lines()) count += line.find(part) != std::string::npos;
    return count;
  }
  size_t Typed(const char* line) { return Occurrences(board_.InputLog(), line); }
  size_t Uploads() { return Typed(kScriptStart); }

  std::string Transcript() {
    std::string text;
    for (const std::string& line : diag_.Lines()) text += line + "\n";
    return text;
  }

  EmulatedMicrobit board_;
  RecordingTone tone_;
  RecordingBackend input_;
  FakeKeyState keys_;
  RecordingDiagnostics diag_;
  SteadyClock clock_;
  ControllerSettings settings_;
  std::mutex status_mutex_;
  ControllerStatus status_;  // guarded by status_mutex_
  std::unique_ptr<SessionController> controller_;
};

// Each round: the board restarts while the script is typed, or while the program waits for the
// board to run it, and the script is typed again to its end and started; then the board restarts
// while the script runs paused, which starts the next round's upload.
TEST_F(MicrobitRestartTest, ABoardThatRestartsDuringTheUploadGetsTheScriptAgain) {
  const char* reset_after[] = {kScriptStart, kScriptEnd, kScriptStart, kScriptEnd};
  const int tried = int(std::size(reset_after));
  int recovered = 0;
  size_t typed_before = 0;  // of the line, before this round's upload
  for (int round = 1; round <= tried; ++round) {
    const char* line = reset_after[round - 1];
    SCOPED_TRACE("round " + std::to_string(round) + ", after " + line);
    ASSERT_TRUE(Eventually([&] { return Typed(line) > typed_before; })) << Transcript();
    ASSERT_EQ(board_.Control("reset"), "ok");
    const auto restarted = std::chrono::steady_clock::now();
    if (!Eventually([&] {
          return Said("script started on") >= size_t(round) && Status().state == LinkState::kPaused;
        })) {
      break;
    }
    ++recovered;
    RecordProperty(
        "seconds_to_paused_" + std::to_string(round),
        std::to_string(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - restarted).count()));
    EXPECT_EQ(Uploads(), size_t(2 * round)) << "the script was typed once more";
    if (round < tried) typed_before = Typed(reset_after[round]);
    ASSERT_EQ(board_.Control("reset"), "ok");
  }
  EXPECT_EQ(recovered, tried) << Transcript();
  // The restarted board's prompt was typed no line of the script, which it would have run.
  EXPECT_EQ(Occurrences(board_.OutputLog(), "... "), 0u) << board_.OutputLog();
  EXPECT_EQ(Said("the micro:bit restarted during the upload"), size_t(tried)) << Transcript();
}

// A board that restarts during every upload: each time the status says so, and the port is tried
// again at longer intervals (the seconds from one upload to the next are recorded); once the
// board stays up, it gets the script.
TEST_F(MicrobitRestartTest, ABoardThatRestartsAtEveryUploadIsToldSoUntilItStaysUp) {
  const int restarts = 5;
  auto previous = std::chrono::steady_clock::now();
  for (int restart = 1; restart <= restarts; ++restart) {
    SCOPED_TRACE("restart " + std::to_string(restart));
    ASSERT_TRUE(Eventually([&] { return Uploads() >= size_t(restart); })) << Transcript();
    const auto now = std::chrono::steady_clock::now();
    RecordProperty("seconds_to_upload_" + std::to_string(restart),
                   std::to_string(std::chrono::duration<double>(now - previous).count()));
    previous = now;
    ASSERT_EQ(board_.Control("reset"), "ok");
    ASSERT_TRUE(Eventually([&] {
      return Said("the micro:bit restarted during the upload") >= size_t(restart) &&
             Status().reason_detail.find("restarted") != std::string::npos;
    })) << Transcript();
    EXPECT_EQ(Said("script started on"), 0u);
  }
  EXPECT_TRUE(Eventually([&] {
    return Said("script started on") == 1 && Status().state == LinkState::kPaused;
  })) << Transcript();
}

}  // namespace
}  // namespace quorvex
