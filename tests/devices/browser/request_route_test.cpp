// SPDX-License-Identifier: GPL-3.0-or-later
#include "devices/browser/request_route.h"

#include <gtest/gtest.h>

#include <string>

namespace quorvex {
namespace {

const ServedHosts kHosts{{"127.0.0.7", "desk.local"}, 48620};

Route RouteOf(const std::string& head) {
  const HeadResult parsed = ParseRequestHead(head + "\r\n");
  EXPECT_EQ(parsed.status, HeadStatus::kComplete) << head;
  return RouteRequest(parsed.head, kHosts);
}

std::string Upgrade(const std::string& host, const std::string& origin,
                    const std::string& protocols = "quorvex, t.0011") {
  return "GET /link HTTP/1.1\r\nHost: " + host + "\r\nOrigin: " + origin +
         "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: a2V5\r\n"
         "Sec-WebSocket-Version: 13\r\nSec-WebSocket-Protocol: " +
         protocols +
         "\r\n"
         "Sec-WebSocket-Extensions: permessage-deflate; client_max_window_bits\r\n";
}

TEST(RequestRoute, ThePageAndItsAssetsGoToAnyRequestForAServedHost) {
  const struct {
    const char* head;
    RouteKind kind;
  } cases[] = {
      {"GET / HTTP/1.1\r\nHost: 127.0.0.7:48620\r\n", RouteKind::kPage},
      {"GET / HTTP/1.1\r\nHost: DESK.local:48620\r\n", RouteKind::kPage},
      {"GET /quorvex.js HTTP/1.1\r\nHost: 127.0.0.7:48620\r\n", RouteKind::kScript},
      {"GET /quorvex.css HTTP/1.1\r\nHost: 127.0.0.7:48620\r\nOrigin: https://evil\r\n",
       RouteKind::kStyle},
      {"GET /?t=1 HTTP/1.1\r\nHost: 127.0.0.7:48620\r\n", RouteKind::kNotFound},
      {"GET /index.html HTTP/1.1\r\nHost: 127.0.0.7:48620\r\n", RouteKind::kNotFound},
      {"GET /../etc/passwd HTTP/1.1\r\nHost: 127.0.0.7:48620\r\n", RouteKind::kNotFound},
      {"POST / HTTP/1.1\r\nHost: 127.0.0.7:48620\r\n", RouteKind::kNotFound},
      {"HEAD / HTTP/1.1\r\nHost: 127.0.0.7:48620\r\n", RouteKind::kNotFound},
      {"GET /link HTTP/1.1\r\nHost: 127.0.0.7:48620\r\n", RouteKind::kNotFound},
      // A name that resolves to the PC but was never paired: a rebinding attack's request.
      {"GET / HTTP/1.1\r\nHost: attacker.example:48620\r\n", RouteKind::kWrongHost},
      {"GET / HTTP/1.1\r\nHost: 127.0.0.8:48620\r\n", RouteKind::kWrongHost},
      {"GET / HTTP/1.1\r\nHost: 127.0.0.7:48621\r\n", RouteKind::kWrongHost},
      {"GET / HTTP/1.1\r\nHost: 127.0.0.7\r\n", RouteKind::kWrongHost},
      {"GET / HTTP/1.1\r\nHost: 127.0.0.7:48620:1\r\n", RouteKind::kWrongHost},
  };
  for (const auto& c : cases) {
    const Route route = RouteOf(c.head);
    EXPECT_EQ(route.kind, c.kind) << c.head;
    EXPECT_TRUE(route.credential.empty()) << c.head;
  }
}

TEST(RequestRoute, TheUpgradeNeedsTheSameOriginAndTakesTheCredentialFromItsProtocols) {
  const struct {
    std::string head;
    RouteKind kind;
    const char* credential;
  } cases[] = {
      {Upgrade("127.0.0.7:48620", "https://127.0.0.7:48620"), RouteKind::kUpgrade, "t.0011"},
      {Upgrade("desk.local:48620", "https://desk.local:48620", "s.99, quorvex"),
       RouteKind::kUpgrade, "s.99"},
      {Upgrade("127.0.0.7:48620", "https://desk.local:48620"), RouteKind::kWrongOrigin, ""},
      {Upgrade("127.0.0.7:48620", "http://127.0.0.7:48620"), RouteKind::kWrongOrigin, ""},
      {Upgrade("127.0.0.7:48620", "https://127.0.0.7:48620.evil"), RouteKind::kWrongOrigin, ""},
      {Upgrade("127.0.0.7:48620", "null"), RouteKind::kWrongOrigin, ""},
      {Upgrade("127.0.0.7:48620", "https://127.0.0.7:48620", "t.0011"), RouteKind::kBadUpgrade, ""},
      {Upgrade("evil:48620", "https://evil:48620"), RouteKind::kWrongHost, ""},
  };
  for (const auto& c : cases) {
    const Route route = RouteOf(c.head);
    EXPECT_EQ(route.kind, c.kind) << c.head;
    EXPECT_EQ(route.credential, c.credential) << c.head;
  }
  // Without an Origin at all, and without the key or the version it needs.
  EXPECT_EQ(RouteOf("GET /link HTTP/1.1\r\nHost: 127.0.0.7:48620\r\nUpgrade: websocket\r\n"
                    "Connection: Upgrade\r\nSec-WebSocket-Key: a2V5\r\nSec-WebSocket-Version: "
                    "13\r\nSec-WebSocket-Protocol: quorvex, t.1\r\n")
                .kind,
            RouteKind::kWrongOrigin);
  EXPECT_EQ(RouteOf("GET /link HTTP/1.1\r\nHost: 127.0.0.7:48620\r\nOrigin: "
                    "https://127.0.0.7:48620\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                    "Sec-WebSocket-Version: 8\r\nSec-WebSocket-Protocol: quorvex, t.1\r\n")
                .kind,
            RouteKind::kBadUpgrade);
}

TEST(RequestRoute, ThePostNeedsTheSameOriginAndABodyOfKnownSmallLength) {
  const std::string head =
      "POST /lines HTTP/1.1\r\nHost: 127.0.0.7:48620\r\nX-Quorvex-Key: s.5\r\n";
  const std::string origin = "Origin: https://127.0.0.7:48620\r\n";
  Route route = RouteOf(head + origin + "Content-Length: 1024\r\n");
  EXPECT_EQ(route.kind, RouteKind::kLines);
  EXPECT_EQ(route.credential, "s.5");
  EXPECT_EQ(RouteOf(head + origin + "Content-Length: 1025\r\n").kind, RouteKind::kBodyTooLarge);
  EXPECT_EQ(RouteOf(head + origin).kind, RouteKind::kBodyTooLarge);
  EXPECT_EQ(RouteOf(head + "Content-Length: 10\r\n").kind, RouteKind::kWrongOrigin);
  EXPECT_EQ(RouteOf(head + "Origin: https://other:48620\r\nContent-Length: 10\r\n").kind,
            RouteKind::kWrongOrigin);
}

}  // namespace
}  // namespace quorvex
