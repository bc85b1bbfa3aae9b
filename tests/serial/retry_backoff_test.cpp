// SPDX-License-Identifier: GPL-3.0-or-later
#include "serial/retry_backoff.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace quorvex {

namespace {

using ::testing::ElementsAre;

// The waits after each failure in a row, read off Ready with the clock stepped 1 ms at a time
// (the clock starts near its wrap, so the schedule must hold across it).
TEST(RetryBackoff, TheWaitDoublesFromHalfASecondToTenSeconds) {
  RetryBackoff backoff;
  uint32_t now = UINT32_MAX - 2000;
  std::vector<uint32_t> waits;
  for (int failure = 0; failure < 8; ++failure) {
    backoff.Failed("/dev/rfcomm0", now);
    const uint32_t failed_at = now;
    EXPECT_EQ(backoff.NextDeadline(now),
              std::optional<uint32_t>(failed_at + (failure < 5 ? 500u << failure : 10000u)));
    while (!backoff.Ready("/dev/rfcomm0", now)) ++now;
    waits.push_back(now - failed_at);
  }
  EXPECT_THAT(waits, ElementsAre(500, 1000, 2000, 4000, 8000, 10000, 10000, 10000));
  EXPECT_EQ(backoff.NextDeadline(now), std::nullopt) << "a port whose wait is over waits no more";

  backoff.Connected("/dev/rfcomm0");
  EXPECT_TRUE(backoff.Ready("/dev/rfcomm0", now));
  backoff.Failed("/dev/rfcomm0", now);
  EXPECT_FALSE(backoff.Ready("/dev/rfcomm0", now + 499));
  EXPECT_TRUE(backoff.Ready("/dev/rfcomm0", now + 500)) << "a connect starts the schedule afresh";
}

TEST(RetryBackoff, FailedPortsComeAfterTheOthersOnceTheirWaitIsOver) {
  RetryBackoff backoff;
  const std::vector<std::string> ports = {"/dev/rfcomm0", "/dev/ttyACM0", "/dev/ttyUSB0"};
  EXPECT_EQ(backoff.Order(ports, 0), ports);
  EXPECT_EQ(backoff.NextDeadline(0), std::nullopt);

  backoff.Failed("/dev/rfcomm0", 100);
  backoff.Failed("/dev/ttyACM0", 300);
  EXPECT_THAT(backoff.Order(ports, 200), ElementsAre("/dev/ttyUSB0"));
  EXPECT_EQ(backoff.NextDeadline(200), std::optional<uint32_t>(600));
  EXPECT_THAT(backoff.Order(ports, 600), ElementsAre("/dev/ttyUSB0", "/dev/rfcomm0"));
  EXPECT_EQ(backoff.NextDeadline(600), std::optional<uint32_t>(800));
  EXPECT_THAT(backoff.Order(ports, 800),
              ElementsAre("/dev/ttyUSB0", "/dev/rfcomm0", "/dev/ttyACM0"));

  backoff.Keep({"/dev/ttyACM0", "/dev/ttyUSB0"});  // rfcomm0 went away
  EXPECT_THAT(backoff.Order(ports, 200), ElementsAre("/dev/rfcomm0", "/dev/ttyUSB0"))
      << "a port that comes back is new again";
}

TEST(LastPortFirst, MovesTheLastPortToTheFront) {
  const std::vector<std::string> ports = {"/dev/rfcomm0", "/dev/ttyACM0", "/dev/ttyUSB0"};
  struct Case {
    std::string last_port;
    std::vector<std::string> order;
  } cases[] = {
      {"/dev/ttyUSB0", {"/dev/ttyUSB0", "/dev/rfcomm0", "/dev/ttyACM0"}},
      {"/dev/ttyACM0", {"/dev/ttyACM0", "/dev/rfcomm0", "/dev/ttyUSB0"}},
      {"/dev/rfcomm0", ports},
      {"/dev/ttyACM9", ports},  // not listed now
      {"", ports},
  };
  for (const Case& c : cases) EXPECT_EQ(LastPortFirst(ports, c.last_port), c.order) << c.last_port;

  RetryBackoff backoff;
  backoff.Failed("/dev/ttyUSB0", 0);
  EXPECT_THAT(backoff.Order(LastPortFirst(ports, "/dev/ttyUSB0"), 500),
              ElementsAre("/dev/rfcomm0", "/dev/ttyACM0", "/dev/ttyUSB0"))
      << "a last port that failed waits its turn like any other";
}

}  // namespace

}  // namespace quorvex
