// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A TLS client on loopback that says what a test wants, byte for byte, as no browser would:
// heads over the limit, unmasked frames, foreign origins. Blocking, with a generous time limit on
// every read so that a silent server fails the test instead of hanging it.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

namespace quorvex {

class TlsClient {
 public:
  // Connects from `from` when given, so that a test can be two phones at two addresses.
  TlsClient(const std::string& address, unsigned port, const std::string& from = "") {
    // A server that closes first must fail the client's write, not end the test.
    signal(SIGPIPE, SIG_IGN);
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, address.c_str(), &to.sin_addr);
    if (!from.empty()) {
      sockaddr_in source{};
      source.sin_family = AF_INET;
      inet_pton(AF_INET, from.c_str(), &source.sin_addr);
      bind(fd_, reinterpret_cast<sockaddr*>(&source), sizeof source);
    }
    timeval limit{60, 0};
    setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    connected_ = connect(fd_, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0;
    ctx_ = SSL_CTX_new(TLS_client_method());
    ssl_ = SSL_new(ctx_);
    SSL_set_fd(ssl_, fd_);
  }
  ~TlsClient() {
    SSL_free(ssl_);
    SSL_CTX_free(ctx_);
    ERR_clear_error();
    close(fd_);
  }
  TlsClient(const TlsClient&) = delete;
  TlsClient& operator=(const TlsClient&) = delete;

  bool Handshake() {
    ERR_clear_error();
    return connected_ && SSL_connect(ssl_) == 1;
  }
  bool Send(const std::string& bytes) {
    ERR_clear_error();
    return SSL_write(ssl_, bytes.data(), static_cast<int>(bytes.size())) ==
           static_cast<int>(bytes.size());
  }
  // All the server sends until it closes the connection (or the limit passes).
  std::string ReadToEnd() {
    std::string all;
    char buffer[4096];
    for (;;) {
      ERR_clear_error();
      const int n = SSL_read(ssl_, buffer, sizeof buffer);
      if (n <= 0) return all;
      all.append(buffer, n);
    }
  }
  // Reads until `text` has come, or the server closed.
  std::string ReadUntil(const std::string& text) {
    std::string all;
    char buffer[4096];
    while (all.find(text) == std::string::npos) {
      ERR_clear_error();
      const int n = SSL_read(ssl_, buffer, sizeof buffer);
      if (n <= 0) break;
      all.append(buffer, n);
    }
    return all;
  }
  // Whether the server closed the connection without a word (a read that ends at once).
  bool ClosedAtOnce() {
    char byte;
    return recv(fd_, &byte, 1, 0) <= 0;
  }

 private:
  int fd_ = -1;
  bool connected_ = false;
  SSL_CTX* ctx_ = nullptr;
  SSL* ssl_ = nullptr;
};

// The page's WebSocket upgrade to `host` (ADDRESS:PORT), with the credential `key` where the page
// puts it.
inline std::string UpgradeRequest(const std::string& host, const std::string& key) {
  return "GET /link HTTP/1.1\r\nHost: " + host + "\r\nOrigin: https://" + host +
         "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: "
         "dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\nSec-WebSocket-Protocol: "
         "quorvex, " +
         key + "\r\n\r\n";
}

// Whether something accepts connections at address:port.
inline bool Accepts(const std::string& address, unsigned port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<uint16_t>(port));
  inet_pton(AF_INET, address.c_str(), &to.sin_addr);
  const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0;
  close(fd);
  return ok;
}

}  // namespace quorvex
