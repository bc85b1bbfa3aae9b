// SPDX-License-Identifier: GPL-3.0-or-later
#include "devices/browser/request_head.h"

#include <gtest/gtest.h>

#include <string>

namespace quorvex {
namespace {

TEST(RequestHead, ReadsTheFieldsThatDecideARoute) {
  const std::string bytes =
      "GET /link HTTP/1.1\r\n"
      "host: 192.168.1.5:48620\r\n"
      "Origin:  https://192.168.1.5:48620 \r\n"
      "Connection: keep-alive, Upgrade\r\n"
      "Upgrade: websocket\r\n"
      "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
      "Sec-WebSocket-Version: 13\r\n"
      "Sec-WebSocket-Protocol: quorvex\r\n"
      "Sec-WebSocket-Protocol: s.abc\r\n"
      "User-Agent: Mozilla/5.0 (Linux; Android 14)\r\n"
      "\r\n"
      "body";
  const HeadResult result = ParseRequestHead(bytes);
  ASSERT_EQ(result.status, HeadStatus::kComplete);
  EXPECT_EQ(result.length, bytes.size() - 4);
  EXPECT_EQ(result.head.method, "GET");
  EXPECT_EQ(result.head.target, "/link");
  EXPECT_EQ(result.head.host, "192.168.1.5:48620");
  EXPECT_EQ(result.head.origin, "https://192.168.1.5:48620");
  EXPECT_TRUE(result.head.upgrade);
  EXPECT_EQ(result.head.websocket_key, "dGhlIHNhbXBsZSBub25jZQ==");
  EXPECT_EQ(result.head.websocket_version, "13");
  EXPECT_EQ(result.head.websocket_protocols, "quorvex, s.abc");
  EXPECT_FALSE(result.head.content_length);
}

TEST(RequestHead, UpgradeNeedsBothFields) {
  for (const char* fields : {"Upgrade: websocket\r\n", "Connection: Upgrade\r\n",
                             "Upgrade: h2c\r\nConnection: Upgrade\r\n"}) {
    const auto result =
        ParseRequestHead(std::string("GET / HTTP/1.1\r\nHost: a:1\r\n") + fields + "\r\n");
    ASSERT_EQ(result.status, HeadStatus::kComplete) << fields;
    EXPECT_FALSE(result.head.upgrade) << fields;
  }
}

TEST(RequestHead, ReadsTheFallbacksPost) {
  const auto result = ParseRequestHead(
      "POST /lines HTTP/1.1\r\nHost: a:1\r\nContent-Length: 12\r\nX-Quorvex-Key: t.00\r\n\r\n");
  ASSERT_EQ(result.status, HeadStatus::kComplete);
  EXPECT_EQ(result.head.content_length, 12u);
  EXPECT_EQ(result.head.pairing_key, "t.00");
}

TEST(RequestHead, WaitsForTheBlankLineUpToTheLimit) {
  std::string head = "GET / HTTP/1.1\r\nHost: a:1\r\n";
  EXPECT_EQ(ParseRequestHead(head).status, HeadStatus::kIncomplete);
  EXPECT_EQ(ParseRequestHead(head + "\r").status, HeadStatus::kIncomplete);
  // Padded with one field so that the blank line ends exactly at the limit: still taken.
  const std::string filler = "X-Pad: ";
  std::string at_limit = head + filler +
                         std::string(kMaxRequestHead - head.size() - filler.size() - 4, 'p') +
                         "\r\n\r\n";
  ASSERT_EQ(at_limit.size(), kMaxRequestHead);
  EXPECT_EQ(ParseRequestHead(at_limit).status, HeadStatus::kComplete);
  // One byte more and the head is over the limit, whether or not its end has come.
  std::string over = head + filler +
                     std::string(kMaxRequestHead - head.size() - filler.size() - 3, 'p') +
                     "\r\n\r\n";
  EXPECT_EQ(ParseRequestHead(over).status, HeadStatus::kTooLarge);
  EXPECT_EQ(ParseRequestHead(std::string(kMaxRequestHead, 'x')).status, HeadStatus::kTooLarge);
  EXPECT_EQ(ParseRequestHead(std::string(kMaxRequestHead - 1, 'x')).status,
            HeadStatus::kIncomplete);
}

TEST(RequestHead, RefusesWhatItDoesNotTake) {
  const char* const cases[] = {
      "GET / HTTP/1.0\r\nHost: a:1\r\n\r\n",               // not HTTP/1.1
      "GET / HTTP/1.1\r\n\r\n",                            // no Host
      "GET / HTTP/1.1\r\nHost:\r\n\r\n",                   // an empty Host
      "GET / HTTP/1.1\r\nHost: a:1\r\nHost: b:1\r\n\r\n",  // two of them
      "GET / HTTP/1.1\r\nHost: a:1\r\nOrigin: x\r\nOrigin: y\r\n\r\n",
      "GET http://a/ HTTP/1.1\r\nHost: a:1\r\n\r\n",  // absolute form
      "GET  / HTTP/1.1\r\nHost: a:1\r\n\r\n",         // two spaces
      "GET / x HTTP/1.1\r\nHost: a:1\r\n\r\n",
      "G(T / HTTP/1.1\r\nHost: a:1\r\n\r\n",             // not a token
      "GET / HTTP/1.1\r\nHost: a:1\r\n folded\r\n\r\n",  // obsolete folding
      "GET / HTTP/1.1\r\nHost : a:1\r\n\r\n",            // space before the colon
      "GET / HTTP/1.1\r\nHost: a:1\nX: y\r\n\r\n",       // a bare line feed
      "GET / HTTP/1.1\r\nHost: a\r:1\r\n\r\n",           // a bare carriage return
      "GET / HTTP/1.1\r\nHost: a:1\r\nX: \x01\r\n\r\n",  // a control character
      "GET /\x7f HTTP/1.1\r\nHost: a:1\r\n\r\n",
      "POST /lines HTTP/1.1\r\nHost: a:1\r\nTransfer-Encoding: chunked\r\n\r\n",
      "POST /lines HTTP/1.1\r\nHost: a:1\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\n",
      "POST /lines HTTP/1.1\r\nHost: a:1\r\nContent-Length: -1\r\n\r\n",
      "POST /lines HTTP/1.1\r\nHost: a:1\r\nContent-Length: 1x\r\n\r\n",
      "POST /lines HTTP/1.1\r\nHost: a:1\r\nContent-Length: 99999999999999999999999\r\n\r\n",
  };
  for (const char* bytes : cases)
    EXPECT_EQ(ParseRequestHead(bytes).status, HeadStatus::kMalformed) << bytes;
}

TEST(RequestHead, RefusesAHeadOfTooManyFields) {
  std::string head = "GET / HTTP/1.1\r\nHost: a:1\r\n";
  for (int i = 0; i < 100; ++i) head += "X: y\r\n";
  EXPECT_EQ(ParseRequestHead(head + "\r\n").status, HeadStatus::kMalformed);
}

}  // namespace
}  // namespace quorvex
