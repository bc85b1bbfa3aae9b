// SPDX-License-Identifier: GPL-3.0-or-later
// The server's TLS over a real loopback socket, against OpenSSL's own client on a thread.
#include "devices/browser/tls_stream.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "devices/browser/certificate_store.h"
#include "support/temp_dir.h"

namespace quorvex {
namespace {

// A listening socket on 127.0.0.1 and an accepted, non-blocking server end.
struct Loopback {
  int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  Loopback() {
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    EXPECT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    EXPECT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size), 0);
    EXPECT_EQ(listen(listener, 4), 0);
  }
  ~Loopback() { close(listener); }
  int Connect() {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    EXPECT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    return fd;
  }
  int Accept() { return accept4(listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC); }
};

// Runs `step` whenever the socket is ready for what the stream waits for, until it says done;
// false when the generous limit passed first.
template <class Step>
bool PollUntil(int fd, TlsStream& tls, Step step) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < end) {
    if (step()) return true;
    pollfd p{fd, tls.WaitsFor() ? tls.WaitsFor() : short(POLLIN), 0};
    poll(&p, 1, 1000);
  }
  return false;
}

struct TlsTest : ::testing::Test {
  TempDir dir;
  CertificateFiles files{dir.File("c.pem"), dir.File("k.pem")};
  void SetUp() override {
    ASSERT_TRUE(EnsureCertificate(files, "127.0.0.1", {}, {}, std::time(nullptr)).error.empty());
  }
};

// A client that completes its handshake, sends `hello`, and reads the answer's `expect` bytes.
std::string Client(int fd, const std::string& hello, size_t expect) {
  SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
  SSL* ssl = SSL_new(ctx);
  SSL_set_fd(ssl, fd);
  std::string answer;
  if (SSL_connect(ssl) == 1 && SSL_write(ssl, hello.data(), int(hello.size())) > 0) {
    char buffer[256];
    while (answer.size() < expect) {
      const int n = SSL_read(ssl, buffer, sizeof buffer);
      if (n <= 0) break;
      answer.append(buffer, n);
    }
  }
  SSL_free(ssl);
  SSL_CTX_free(ctx);
  ERR_clear_error();
  close(fd);
  return answer;
}

TEST_F(TlsTest, HandshakesAndCarriesBytesOnANonBlockingSocket) {
  TlsContext context(files.certificate, files.key);
  ASSERT_TRUE(context.error().empty()) << context.error();
  Loopback loopback;
  std::string answer;
  std::thread client([&, fd = loopback.Connect()] { answer = Client(fd, "a 1 2 3\n", 5); });
  const int fd = loopback.Accept();
  ASSERT_GE(fd, 0);
  {
    TlsStream tls(context, fd);
    ASSERT_TRUE(PollUntil(fd, tls, [&] {
      const TlsStep step = tls.Handshake();
      EXPECT_NE(step, TlsStep::kFailed);
      return step != TlsStep::kWantRead && step != TlsStep::kWantWrite;
    }));
    std::string got;
    ASSERT_TRUE(PollUntil(fd, tls, [&] {
      uint8_t buffer[64];
      const ssize_t n = tls.Read(buffer, sizeof buffer);
      if (n > 0) got.append(reinterpret_cast<char*>(buffer), n);
      return got.size() >= 8 || n == 0 || n == kStreamFailed;
    }));
    EXPECT_EQ(got, "a 1 2 3\n");
    EXPECT_EQ(tls.Write(reinterpret_cast<const uint8_t*>("state"), 5), 5);
    client.join();
    EXPECT_EQ(answer, "state");
    uint8_t buffer[8];
    // The client went away without its close notice: a failure, not a clean end.
    ASSERT_TRUE(
        PollUntil(fd, tls, [&] { return tls.Read(buffer, sizeof buffer) != kStreamWouldBlock; }));
  }
  close(fd);
}

TEST_F(TlsTest, ARefusedConnectionLeavesNothingThatFailsTheNextOne) {
  TlsContext context(files.certificate, files.key);
  Loopback loopback;
  // A client that speaks no TLS: its handshake fails on the server's thread.
  {
    const int junk = loopback.Connect();
    ASSERT_EQ(write(junk, "GET / HTTP/1.1\r\n\r\n", 18), 18);
    const int fd = loopback.Accept();
    TlsStream tls(context, fd);
    TlsStep step = TlsStep::kWantRead;
    ASSERT_TRUE(PollUntil(fd, tls, [&] {
      step = tls.Handshake();
      return step == TlsStep::kFailed || step == TlsStep::kDone;
    }));
    EXPECT_EQ(step, TlsStep::kFailed);
    close(fd);
    close(junk);
  }
  // Whatever a library call elsewhere on this thread left in OpenSSL's queue, too.
  ERR_raise(ERR_LIB_SSL, SSL_R_BAD_PACKET_LENGTH);
  std::string answer;
  std::thread client([&, fd = loopback.Connect()] { answer = Client(fd, "k\x05", 2); });
  const int fd = loopback.Accept();
  {
    TlsStream tls(context, fd);
    ASSERT_TRUE(PollUntil(fd, tls, [&] {
      ERR_raise(ERR_LIB_SSL, SSL_R_BAD_PACKET_LENGTH);
      const TlsStep step = tls.Handshake();
      EXPECT_NE(step, TlsStep::kFailed);
      return step == TlsStep::kDone || step == TlsStep::kFailed;
    }));
    std::string got;
    ASSERT_TRUE(PollUntil(fd, tls, [&] {
      ERR_raise(ERR_LIB_SSL, SSL_R_BAD_PACKET_LENGTH);
      uint8_t buffer[8];
      const ssize_t n = tls.Read(buffer, sizeof buffer);
      EXPECT_NE(n, kStreamFailed);
      if (n > 0) got.append(reinterpret_cast<char*>(buffer), n);
      return got.size() >= 2 || n == kStreamFailed || n == 0;
    }));
    EXPECT_EQ(got, "k\x05");
    EXPECT_EQ(tls.Write(reinterpret_cast<const uint8_t*>("ok"), 2), 2);
    client.join();
    EXPECT_EQ(answer, "ok");
  }
  close(fd);
}

TEST_F(TlsTest, AContextWithoutItsFilesSaysSo) {
  TlsContext missing(dir.File("none.pem"), files.key);
  EXPECT_FALSE(missing.error().empty());
  TempDir other;
  EnsureCertificate({other.File("c"), other.File("k")}, "127.0.0.1", {}, {}, std::time(nullptr));
  TlsContext mismatched(files.certificate, other.File("k"));
  EXPECT_FALSE(mismatched.error().empty());
  EXPECT_EQ(ERR_peek_error(), 0u);
}

}  // namespace
}  // namespace quorvex
