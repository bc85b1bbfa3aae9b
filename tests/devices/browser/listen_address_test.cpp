// SPDX-License-Identifier: GPL-3.0-or-later
#include "devices/browser/listen_address.h"

#include <gtest/gtest.h>

namespace quorvex {
namespace {

TEST(ListenAddress, TakesAnAddressWithOrWithoutAPortAboveTheSystemsOwn) {
  const struct {
    const char* text;
    const char* address;  // nullptr: refused
    unsigned port;
  } cases[] = {
      {"192.168.1.23", "192.168.1.23", kDefaultBrowserPort},
      {"127.0.0.5:5000", "127.0.0.5", 5000},
      {"0.0.0.0:1025", "0.0.0.0", 1025},
      {"10.0.0.1:65535", "10.0.0.1", 65535},
      {"10.0.0.1:1024", nullptr, 0},
      {"10.0.0.1:65536", nullptr, 0},
      {"10.0.0.1:", nullptr, 0},
      {"10.0.0.1:80x", nullptr, 0},
      {"10.0.0.1:+2000", nullptr, 0},
      {"10.0.0.1:2000:3000", nullptr, 0},
      {"10.0.0", nullptr, 0},
      {"desk.local", nullptr, 0},
      {"", nullptr, 0},
      {":5000", nullptr, 0},
  };
  for (const auto& c : cases) {
    const auto parsed = ParseListenAddress(c.text);
    if (!c.address) {
      EXPECT_FALSE(parsed) << c.text;
      continue;
    }
    ASSERT_TRUE(parsed) << c.text;
    EXPECT_EQ(parsed->address, c.address) << c.text;
    EXPECT_EQ(parsed->port, c.port) << c.text;
  }
}

}  // namespace
}  // namespace quorvex
