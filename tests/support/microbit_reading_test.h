#pragma once

// The base of the tests that read the emulated micro:bit over the serial link: one board for the
// whole suite (it takes a while to start), lying flat and still at the start of each test.
// A derived SetUp calls this one first and returns when it failed.

#include <gtest/gtest.h>

#include "support/emulated_microbit.h"
#include "support/stream_reading_test.h"

namespace quorvex {

class MicrobitReadingTest : public StreamReadingTest {
 protected:
  static void SetUpTestSuite() {
    board_ = new EmulatedMicrobit;
    if (!board_->Start()) {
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
