// SPDX-License-Identifier: GPL-3.0-or-later
// The browser as the controller meets it: a transport polled as the controller polls, a phone on
// loopback whose lines come out of Take, whose reconnect keeps its connection and whose leaving
// ends it.
#include "devices/browser/browser_transport.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/eventfd.h>

#include <atomic>
#include <future>
#include <map>
#include <mutex>
#include <span>
#include <thread>

#include "devices/browser/certificate_store.h"
#include "devices/browser/memory_stream.h"
#include "devices/browser/page_assets.h"
#include "devices/browser/tls_client.h"
#include "support/temp_dir.h"
#include "support/wait_for.h"

namespace quorvex {
namespace {

constexpr const char* kAddress = "127.0.0.10";

// The controller's side: the transport's loop on a thread, keeping what each connection gave.
struct ControllerLoop {
  SteadyClock clock;
  TempDir dir;
  Pairing pairing{clock, dir.File("secret")};
  CertificateFiles files{dir.File("c.pem"), dir.File("k.pem")};
  std::unique_ptr<TlsContext> tls;
  BrowserTransport transport{clock, pairing, BrowserPage()};
  std::string token = pairing.NewToken();
  unsigned port = 0;
  std::atomic<bool> stop{false};
  int wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  std::mutex mutex;  // guards what follows; taken by the loop and by the test
  std::map<ConnectionId, std::string> input;
  std::map<ConnectionId, std::string> labels;
  std::vector<ConnectionId> ended;
  std::vector<std::function<void()>> work;
  std::thread thread;

  ControllerLoop() {
    EnsureCertificate(files, kAddress, {kAddress}, {}, std::time(nullptr));
    tls = std::make_unique<TlsContext>(files.certificate, files.key);
    EXPECT_EQ(transport.Server().Listen(kAddress, 0, *tls, {kAddress}), "");
    port = transport.Server().Port();
    thread = std::thread([this] { Run(); });
  }
  ~ControllerLoop() {
    stop = true;
    Wake();
    thread.join();
    close(wake);
  }
  void Wake() {
    const uint64_t one = 1;
    (void)!write(wake, &one, sizeof one);
  }
  void Do(std::function<void()> w) {
    std::promise<void> done;
    {
      std::lock_guard lock(mutex);
      work.push_back([&] {
        w();
        done.set_value();
      });
    }
    Wake();
    done.get_future().wait();
  }
  void Run() {
    while (!stop) {
      std::vector<pollfd> fds{{wake, POLLIN, 0}};
      transport.AddWaits(fds);
      const int64_t deadline = transport.NextDeadlineUs();
      const int timeout = deadline == kNoDeadline
                              ? -1
                              : int(std::max<int64_t>(0, (deadline - clock.Micros()) / 1000 + 1));
      poll(fds.data(), fds.size(), timeout);
      uint64_t count;
      (void)!read(wake, &count, sizeof count);
      transport.Service(std::span<const pollfd>(fds).subspan(1), clock.Micros());
      std::lock_guard lock(mutex);
      for (const ConnectionId id : transport.Connections()) {
        const auto bytes = transport.Take(id);
        input[id].append(bytes.begin(), bytes.end());
        labels[id] = transport.Label(id);
        if (transport.Ended(id)) {
          ended.push_back(id);
          transport.Close(id);
        }
      }
      for (auto& w : work) w();
      work.clear();
    }
  }
  std::map<ConnectionId, std::string> Input() {
    std::lock_guard lock(mutex);
    return input;
  }
};

std::string Upgrade(unsigned port, const std::string& key) {
  return UpgradeRequest(std::string(kAddress) + ":" + std::to_string(port), key);
}

TEST(BrowserTransport, ThePhoneIsOneConnectionThroughItsReconnectsUntilItGoes) {
  ControllerLoop loop;
  TlsClient first(kAddress, loop.port, "127.0.0.11");
  ASSERT_TRUE(first.Handshake());
  ASSERT_TRUE(first.Send(Upgrade(loop.port, loop.token)));
  const std::string greeting = first.ReadUntil("state ");
  const size_t at = greeting.find("secret ");
  ASSERT_NE(at, std::string::npos);
  const std::string secret = greeting.substr(at + 7, 64);
  ASSERT_TRUE(first.Send(ClientFrame(kBinaryFrame, "a 1 2 3\r\n")));
  ASSERT_TRUE(WaitFor(60000, [&] { return loop.Input().size() == 1; }));
  const ConnectionId id = loop.Input().begin()->first;
  ASSERT_TRUE(WaitFor(60000, [&] { return loop.Input()[id] == "a 1 2 3\r\n"; }));
  {
    std::lock_guard lock(loop.mutex);
    EXPECT_EQ(loop.labels[id], "127.0.0.11");
  }

  // The controller's lines reach the page as text.
  bool sent = false;
  loop.Do([&] { sent = loop.transport.Send(id, "state running"); });
  EXPECT_TRUE(sent);
  EXPECT_NE(first.ReadUntil("state running").find("state running"), std::string::npos);

  // The phone comes back with its secret: the same connection goes on.
  TlsClient second(kAddress, loop.port);
  ASSERT_TRUE(second.Handshake());
  ASSERT_TRUE(second.Send(Upgrade(loop.port, secret)));
  second.ReadUntil("state ");
  ASSERT_TRUE(second.Send(ClientFrame(kBinaryFrame, "k\xa7\r\n")));
  ASSERT_TRUE(WaitFor(60000, [&] { return loop.Input()[id] == "a 1 2 3\r\nk\xa7\r\n"; }));
  EXPECT_EQ(loop.Input().size(), 1u);

  // It goes: the connection ends, and the next phone is a new one.
  ASSERT_TRUE(second.Send(ClientFrame(kCloseFrame, std::string("\x03\xe8", 2))));
  ASSERT_TRUE(WaitFor(60000, [&] {
    std::lock_guard lock(loop.mutex);
    return loop.ended == std::vector<ConnectionId>{id};
  }));
  bool refused = true;
  loop.Do([&] { refused = !loop.transport.Send(id, "state paused"); });
  EXPECT_TRUE(refused);
  TlsClient third(kAddress, loop.port);
  ASSERT_TRUE(third.Handshake());
  ASSERT_TRUE(third.Send(Upgrade(loop.port, secret)));
  third.ReadUntil("state ");
  ASSERT_TRUE(third.Send(ClientFrame(kBinaryFrame, "a 4 5 6\r\n")));
  ASSERT_TRUE(WaitFor(60000, [&] {
    const auto input = loop.Input();
    return input.size() == 2 && input.rbegin()->second == "a 4 5 6\r\n";
  }));
  EXPECT_GT(loop.Input().rbegin()->first, id);
}

}  // namespace
}  // namespace quorvex
