// SPDX-License-Identifier: GPL-3.0-or-later
// The server's limits, met by a client on loopback that breaks them on purpose.
#include "devices/browser/browser_server.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "devices/browser/memory_stream.h"
#include "devices/browser/running_server.h"
#include "devices/browser/tls_client.h"
#include "support/wait_for.h"

namespace quorvex {
namespace {

constexpr const char* kAddress = "127.0.0.9";

struct BrowserServerTest : ::testing::Test {
  RunningServer server{kAddress};
  void SetUp() override { ASSERT_TRUE(server.error.empty()) << server.error; }

  std::string Host() const { return std::string(kAddress) + ":" + std::to_string(server.Port()); }
  std::string UpgradeHead(const std::string& origin, const std::string& key) const {
    return "GET /link HTTP/1.1\r\nHost: " + Host() + "\r\nOrigin: " + origin +
           "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: "
           "dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n"
           "Sec-WebSocket-Protocol: quorvex, " +
           key + "\r\n\r\n";
  }
  std::unique_ptr<TlsClient> Client() {
    auto client = std::make_unique<TlsClient>(kAddress, server.Port());
    EXPECT_TRUE(client->Handshake());
    return client;
  }
  // A phone's link, open, with `key` (the token, else the secret); the secret it was given.
  std::unique_ptr<TlsClient> Phone(std::string* secret = nullptr, std::string key = "") {
    auto phone = Client();
    EXPECT_TRUE(phone->Send(UpgradeHead("https://" + Host(), key.empty() ? server.token : key)));
    const std::string answer = phone->ReadUntil(key.empty() ? "secret " : "state ");
    if (secret) {
      std::string more = phone->ReadUntil("\x81");  // the state frame after the secret's
      const size_t at = (answer + more).find("secret ");
      *secret = (answer + more).substr(at + 7, 64);
    }
    EXPECT_NE(answer.find("101 Switching Protocols"), std::string::npos) << answer;
    EXPECT_NE(answer.find("Sec-WebSocket-Protocol: quorvex\r\n"), std::string::npos);
    EXPECT_EQ(answer.find("Sec-WebSocket-Extensions"), std::string::npos);
    return phone;
  }
};

TEST_F(BrowserServerTest, AnswersThePageOnlyForItsOwnHostAndTheLinkOnlyForItsOwnOrigin) {
  const struct {
    std::string head;
    const char* status;
  } cases[] = {
      {"GET / HTTP/1.1\r\nHost: " + Host() + "\r\n\r\n", "HTTP/1.1 200 OK"},
      {"GET /quorvex.js HTTP/1.1\r\nHost: " + Host() + "\r\n\r\n", "HTTP/1.1 200 OK"},
      {"GET /secret HTTP/1.1\r\nHost: " + Host() + "\r\n\r\n", "HTTP/1.1 404"},
      {"GET / HTTP/1.1\r\nHost: rebind.test:" + std::to_string(server.Port()) + "\r\n\r\n",
       "HTTP/1.1 421"},
      {UpgradeHead("https://evil.test", server.token), "HTTP/1.1 403"},
      {UpgradeHead("null", server.token), "HTTP/1.1 403"},
      {"GET / HTTP/1.1\r\nHost: " + Host() + "\r\nX: " + std::string(kMaxRequestHead, 'x') +
           "\r\n\r\n",
       "HTTP/1.1 431"},
      {"GET / HTTP/1.1\r\nHost: " + Host() + "\r\nTransfer-Encoding: chunked\r\n\r\n",
       "HTTP/1.1 400"},
  };
  for (const auto& c : cases) {
    auto client = Client();
    ASSERT_TRUE(client->Send(c.head));
    const std::string answer = client->ReadToEnd();
    EXPECT_EQ(answer.rfind(c.status, 0), 0u) << c.head.substr(0, 80) << "\n"
                                             << answer.substr(0, 80);
  }
  // None of them paired anyone or spent the code.
  server.Do([](BrowserServer& s, Pairing& p) {
    EXPECT_FALSE(s.PhoneConnected());
    EXPECT_TRUE(p.TokenFresh());
  });
}

TEST_F(BrowserServerTest, AnUnmaskedFrameEndsTheLink) {
  auto phone = Phone();
  ASSERT_TRUE(WaitFor(60000, [&] { return !server.ConnectedFrom().empty(); }));
  ASSERT_TRUE(phone->Send(ClientFrame(kBinaryFrame, "a 1 2 3\r\n", false)));
  const std::string rest = phone->ReadToEnd();
  ASSERT_GE(rest.size(), 4u);
  // The close frame with 1002, "protocol error", and the phone is gone; nothing was taken.
  EXPECT_NE(rest.find(std::string("\x88\x02\x03\xea", 4)), std::string::npos);
  EXPECT_TRUE(WaitFor(60000, [&] { return server.ConnectedFrom().empty(); }));
  EXPECT_EQ(server.Received(), "");
}

TEST_F(BrowserServerTest, TheSamePhoneReconnectingReplacesItsOldLink) {
  std::string secret;
  auto first = Phone(&secret);
  ASSERT_EQ(secret.size(), 64u);
  ASSERT_TRUE(first->Send(ClientFrame(kBinaryFrame, "a 1 2 3\r\n")));
  ASSERT_TRUE(WaitFor(60000, [&] { return server.Received() == "a 1 2 3\r\n"; }));
  // Its screen turned off and on: a new link with its secret, while the old one lingers.
  auto second = Phone(nullptr, secret);
  const std::string goodbye = first->ReadToEnd();
  EXPECT_NE(goodbye.find("\x0f\xa4this phone connected again"), std::string::npos);  // 4004
  ASSERT_TRUE(second->Send(ClientFrame(kBinaryFrame, "k\xa7\r\n")));
  ASSERT_TRUE(WaitFor(60000, [&] { return server.Received() == "a 1 2 3\r\nk\xa7\r\n"; }));
  EXPECT_EQ(server.PhoneConnections(), 2);
  EXPECT_FALSE(server.ConnectedFrom().empty());
  // Disconnect on the PC ends the link with its words; the phone may come back with its secret.
  server.Do([](BrowserServer& s, Pairing&) { s.DisconnectPhone(); });
  EXPECT_NE(second->ReadToEnd().find("disconnected on the PC"), std::string::npos);
  EXPECT_TRUE(WaitFor(60000, [&] { return server.ConnectedFrom().empty(); }));
  auto again = Phone(nullptr, secret);
  EXPECT_TRUE(WaitFor(60000, [&] { return !server.ConnectedFrom().empty(); }));
}

TEST_F(BrowserServerTest, TheFallbacksRequestsShareOneConnectionAndPairByTheToken) {
  const auto post = [&](const std::string& key, const std::string& lines) {
    return "POST /lines HTTP/1.1\r\nHost: " + Host() + "\r\nOrigin: https://" + Host() +
           "\r\nX-Quorvex-Key: " + key + "\r\nContent-Length: " + std::to_string(lines.size()) +
           "\r\n\r\n" + lines;
  };
  auto client = Client();
  ASSERT_TRUE(client->Send(post(server.token, "a 1 2 3\r\n")));
  const std::string first = client->ReadUntil("mode ");
  ASSERT_EQ(first.rfind("HTTP/1.1 200 OK", 0), 0u) << first;
  EXPECT_NE(first.find("Connection: keep-alive"), std::string::npos);
  const size_t at = first.find("secret ");
  ASSERT_NE(at, std::string::npos);
  const std::string secret = first.substr(at + 7, 64);
  EXPECT_TRUE(WaitFor(60000, [&] { return !server.ConnectedFrom().empty(); }));
  // The next request on the same connection, with the secret; the token is spent.
  ASSERT_TRUE(client->Send(post(secret, "k\xa7\r\n")));
  EXPECT_EQ(client->ReadUntil("mode ").rfind("HTTP/1.1 200 OK", 0), 0u);
  ASSERT_TRUE(client->Send(post(server.token, "a 9 9 9\r\n")));
  const std::string refused = client->ReadToEnd();
  EXPECT_EQ(refused.rfind("HTTP/1.1 403", 0), 0u) << refused;
  EXPECT_NE(refused.find("another phone is paired"), std::string::npos);
  EXPECT_EQ(server.Received(), "a 1 2 3\r\nk\xa7\r\n");
}

TEST_F(BrowserServerTest, TakesAtMostFourConnectionsAndGivesEachFiveSeconds) {
  std::vector<std::unique_ptr<TlsClient>> held;
  for (size_t i = 0; i < kMaxConnections; ++i) held.push_back(Client());
  TlsClient fifth(kAddress, server.Port());
  EXPECT_FALSE(fifth.Handshake());
  // Five seconds on, those that never sent a request are closed.
  server.clock.shift_us += int64_t{kRequestTimeMs} * 1000;
  server.Do([](BrowserServer&, Pairing&) {});
  for (auto& client : held) EXPECT_EQ(client->ReadToEnd(), "");
  EXPECT_TRUE(WaitFor(60000, [&] {
    size_t count = 99;
    server.Do([&](BrowserServer& s, Pairing&) { count = s.Connections(); });
    return count == 0;
  }));
  EXPECT_TRUE(Client() != nullptr);
}

}  // namespace
}  // namespace quorvex
