// SPDX-License-Identifier: GPL-3.0-or-later
#include "devices/browser/address_backoff.h"

#include <gtest/gtest.h>

namespace quorvex {
namespace {

TEST(AddressBackoff, WaitsOneSecondDoublingToAMinutePerAddress) {
  AddressBackoff backoff;
  uint32_t now = 0xffffffffu - 500;  // the waits run across the wrap of the clock
  const uint32_t expected[] = {1000, 2000, 4000, 8000, 16000, 32000, 60000, 60000};
  for (const uint32_t wait : expected) {
    backoff.Failed("127.0.0.9", now);
    EXPECT_EQ(backoff.Wait("127.0.0.9", now), wait);
    EXPECT_EQ(backoff.Wait("127.0.0.9", now + wait - 1), 1u);
    now += wait;
    EXPECT_EQ(backoff.Wait("127.0.0.9", now), 0u);
  }
  EXPECT_EQ(backoff.Wait("127.0.0.10", now), 0u);  // another address is not held up
  backoff.Succeeded("127.0.0.9");
  backoff.Failed("127.0.0.9", now);
  EXPECT_EQ(backoff.Wait("127.0.0.9", now), 1000u);
}

TEST(AddressBackoff, AnAddressQuietForLongStartsAgainAtOneSecond) {
  AddressBackoff backoff;
  backoff.Failed("127.0.0.9", 0);
  backoff.Failed("127.0.0.9", 1000);
  backoff.Failed("127.0.0.10", 11 * 60 * 1000);  // tidies the table as it goes
  backoff.Failed("127.0.0.9", 11 * 60 * 1000);
  EXPECT_EQ(backoff.Wait("127.0.0.9", 11 * 60 * 1000), 1000u);
}

}  // namespace
}  // namespace quorvex
