// SPDX-License-Identifier: GPL-3.0-or-later
#include "serial/receive_buffer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "support/fake_port.h"

namespace quorvex {

namespace {

using Clock = std::chrono::steady_clock;

long MsSince(Clock::time_point t0) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0).count();
}

struct ReceiveBufferTest : ::testing::Test {
  FakePort port;
  ReceiveBuffer rx{port};
  void Append(std::initializer_list<uint8_t> bytes) {
    std::vector<uint8_t> v(bytes);
    rx.AppendReceived(v.data(), static_cast<int>(v.size()));
  }
};

TEST_F(ReceiveBufferTest, BufferedBytesComeInArrivalOrderWithoutWaiting) {
  Append({1, 0, 255});
  const auto t0 = Clock::now();
  EXPECT_EQ(rx.ReadChar(700), 1);
  EXPECT_EQ(rx.ReadChar(700), 0);
  EXPECT_EQ(rx.ReadChar(700), 255);  // never confused with the time-out's -1
  EXPECT_LT(MsSince(t0), 50);
  EXPECT_EQ(rx.ReceivedCount(), 0);
  EXPECT_TRUE(port.Applied().empty()) << "a buffered byte touches neither port nor event";
}

TEST_F(ReceiveBufferTest, ReadCharTimesOutOnAnOpenPort) {
  auto t0 = Clock::now();
  EXPECT_EQ(rx.ReadChar(10), -1);
  const long waited = MsSince(t0);
  EXPECT_GE(waited, 9);
  EXPECT_LT(waited, 200);
  ASSERT_FALSE(port.Applied().empty());
  EXPECT_EQ(port.Applied().back(), kCharTimeouts);

  EXPECT_FALSE(rx.SetRaiseOnTimeout(true));
  EXPECT_TRUE(rx.SetRaiseOnTimeout(true));
  try {
    rx.ReadChar(10);
    FAIL() << "no time-out raised";
  } catch (const ReadTimeout& t) {
    EXPECT_EQ(t.value, -1);
  }
}

TEST_F(ReceiveBufferTest, ClosedPortReturnsAtOnceAndNeverRaises) {
  port.open = false;
  rx.SetRaiseOnTimeout(true);
  const auto t0 = Clock::now();
  EXPECT_EQ(rx.ReadChar(700), -1);
  EXPECT_LT(MsSince(t0), 50);
  EXPECT_TRUE(port.Applied().empty());
  Append({7});
  EXPECT_EQ(rx.ReadChar(700), 7) << "bytes already buffered still come after a close";
}

TEST_F(ReceiveBufferTest, ReadCharWakesWhenAByteArrives) {
  std::thread producer([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    Append({42});
  });
  const auto t0 = Clock::now();
  EXPECT_EQ(rx.ReadChar(2000), 42);
  EXPECT_LT(MsSince(t0), 1000);
  producer.join();
}

TEST_F(ReceiveBufferTest, ReadBlockCases) {
  uint8_t buf[4] = {};
  // Zero bytes asked: nothing taken, and the event is left reset.
  Append({9});
  EXPECT_EQ(rx.ReadBlock(buf, 0), 0);
  EXPECT_FALSE(rx.rx_event().IsSet());
  EXPECT_EQ(rx.ReadChar(0), 9);

  // Enough buffered: at once.
  Append({1, 2});
  auto t0 = Clock::now();
  EXPECT_EQ(rx.ReadBlock(buf, 2), 2);
  EXPECT_EQ(buf[0], 1);
  EXPECT_EQ(buf[1], 2);
  EXPECT_LT(MsSince(t0), 50);

  // One buffered and none arriving: the poll and the event wait run out.
  Append({3});
  t0 = Clock::now();
  EXPECT_EQ(rx.ReadBlock(buf, 2), 1);
  const long waited = MsSince(t0);
  EXPECT_GE(waited, 590);
  EXPECT_LT(waited, 1500);
  EXPECT_EQ(port.Applied().back(), kBlockTimeouts);

  // None buffered, two arriving after 50 ms.
  std::thread producer([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    Append({4, 5});
  });
  t0 = Clock::now();
  EXPECT_EQ(rx.ReadBlock(buf, 2), 2);
  EXPECT_EQ(buf[0], 4);
  EXPECT_EQ(buf[1], 5);
  EXPECT_LT(MsSince(t0), 500);
  producer.join();
}

TEST_F(ReceiveBufferTest, ReadBlockOnAClosedPortReturnsWhatWasBuffered) {
  port.open = false;
  Append({8});
  uint8_t buf[2];
  const auto t0 = Clock::now();
  EXPECT_EQ(rx.ReadBlock(buf, 2), 1);
  EXPECT_LT(MsSince(t0), 50);
}

TEST_F(ReceiveBufferTest, ClearReceivedEmptiesTheBuffer) {
  Append({1, 2, 3});
  rx.ClearReceived();
  EXPECT_EQ(rx.ReceivedCount(), 0);
  port.open = false;
  EXPECT_EQ(rx.ReadChar(10), -1);
}

}  // namespace

}  // namespace quorvex
