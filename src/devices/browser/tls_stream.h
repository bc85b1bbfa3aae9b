// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// TLS through OpenSSL 3 on a non-blocking socket, as the server's side. OpenSSL keeps its errors
// in a queue per thread: one connection's refusal left there would make the next connection's
// read look fatal, so the queue is cleared before every call into it.

#include <openssl/ssl.h>

#include <memory>
#include <string>

#include "devices/browser/byte_stream.h"

namespace quorvex {

// The server's TLS settings: its certificate and key, TLS 1.2 at least.
class TlsContext {
 public:
  // Loads the PEM files; `error` says why when the context cannot serve.
  TlsContext(const std::string& certificate, const std::string& key);
  ~TlsContext();
  TlsContext(const TlsContext&) = delete;
  TlsContext& operator=(const TlsContext&) = delete;
  SSL_CTX* get() const { return ctx_; }
  const std::string& error() const { return error_; }

 private:
  SSL_CTX* ctx_ = nullptr;
  std::string error_;
};

enum class TlsStep { kDone, kWantRead, kWantWrite, kFailed };

// One connection; it owns neither the socket nor the context.
class TlsStream final : public ByteStream {
 public:
  TlsStream(const TlsContext& context, int fd);
  ~TlsStream() override;
  TlsStream(const TlsStream&) = delete;
  TlsStream& operator=(const TlsStream&) = delete;

  // Advances the handshake as far as the socket allows.
  TlsStep Handshake();
  ssize_t Read(uint8_t* buffer, size_t size) override;
  ssize_t Write(const uint8_t* bytes, size_t size) override;
  // Which event the last call that would block waits for: POLLIN or POLLOUT.
  short WaitsFor() const { return waits_for_; }
  // Sends the close notice, if the socket takes it now.
  void Shutdown();

 private:
  ssize_t Result(int n);

  SSL* ssl_ = nullptr;
  short waits_for_ = 0;
};

}  // namespace quorvex
