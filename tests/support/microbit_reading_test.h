// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The base of the tests that read the emulated micro:bit over the serial link: one board for the
// whole suite (it takes a while to start), lying flat and still at the start of each test.
// A derived SetUp calls this one first and returns when it failed.

#include <gtest/gtest.h>

#include <string_view>

#include "support/emulated_microbit.h"
#include "support/stream_reading_test.h"

namespace quorvex {

class MicrobitReadingTest : public StreamReadingTest {
 protected:
  // What the display shows, as Display() gives it, while the script is paused, while it runs, and
  // once it has stopped.
  static constexpr std::string_view kPausedImage = "image 09090:09090:09090:09090:09090";
  static constexpr std::string_view kRunningImage = "image 09000:09900:09990:09900:09000";
  static constexpr std::string_view kClearImage = "image 00000:00000:00000:00000:00000";

  // A suite of another board hides this with its own, which starts the board with its options.
  static void SetUpTestSuite() { StartBoard({}); }
  static void StartBoard(const EmulatedMicrobit::Options& options) {
    board_ = new EmulatedMicrobit;
    if (!board_->Start(options)) {
      delete board_;
      board_ = nullptr;
    }
  }
  static void TearDownTestSuite() {
    delete board_;
    board_ = nullptr;
  }

  void SetUp() override {
    ASSERT_NE(board_, nullptr) << "the emulated micro:bit did not start";
    ASSERT_TRUE(board().SetTilt(0, 0, -1000));
  }

  static EmulatedMicrobit& board() { return *board_; }

 private:
  inline static EmulatedMicrobit* board_ = nullptr;
};

}  // namespace quorvex
