// SPDX-License-Identifier: GPL-3.0-or-later
#include "devices/browser/tls_stream.h"

#include <openssl/err.h>
#include <poll.h>
#include <signal.h>

#include <cerrno>
#include <ctime>
#include <stdexcept>

namespace quorvex {
namespace {

// OpenSSL writes to the socket with write(2), which raises SIGPIPE when the phone has gone; that
// would end the program. While a TLS call runs, SIGPIPE is held back for this thread, and one that
// it raised is taken before the hold ends, so the call sees EPIPE and nothing else happens.
class SigpipeHeld {
 public:
  SigpipeHeld() {
    sigemptyset(&pipe_);
    sigaddset(&pipe_, SIGPIPE);
    sigset_t pending;
    sigpending(&pending);
    was_pending_ = sigismember(&pending, SIGPIPE) == 1;
    pthread_sigmask(SIG_BLOCK, &pipe_, &old_);
  }
  ~SigpipeHeld() {
    if (!was_pending_) {
      const timespec none{0, 0};
      while (sigtimedwait(&pipe_, nullptr, &none) < 0 && errno == EINTR) {
      }
    }
    pthread_sigmask(SIG_SETMASK, &old_, nullptr);
  }
  SigpipeHeld(const SigpipeHeld&) = delete;
  SigpipeHeld& operator=(const SigpipeHeld&) = delete;

 private:
  sigset_t pipe_, old_;
  bool was_pending_ = false;
};

}  // namespace

TlsContext::TlsContext(const std::string& certificate, const std::string& key) {
  ERR_clear_error();
  ctx_ = SSL_CTX_new(TLS_server_method());
  if (!ctx_) {
    error_ = "Cannot set up TLS";
    return;
  }
  SSL_CTX_set_min_proto_version(ctx_, TLS1_2_VERSION);
  // No session tickets or cache: a phone reconnects rarely, and a ticket key is one more secret.
  SSL_CTX_set_options(ctx_, SSL_OP_NO_TICKET | SSL_OP_NO_RENEGOTIATION);
  SSL_CTX_set_session_cache_mode(ctx_, SSL_SESS_CACHE_OFF);
  SSL_CTX_set_mode(ctx_, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
  if (SSL_CTX_use_certificate_chain_file(ctx_, certificate.c_str()) != 1 ||
      SSL_CTX_use_PrivateKey_file(ctx_, key.c_str(), SSL_FILETYPE_PEM) != 1 ||
      SSL_CTX_check_private_key(ctx_) != 1)
    error_ = "Cannot use the certificate " + certificate;
  ERR_clear_error();
}

TlsContext::~TlsContext() {
  SSL_CTX_free(ctx_);
}

TlsStream::TlsStream(const TlsContext& context, int fd) {
  ERR_clear_error();
  ssl_ = SSL_new(context.get());
  if (!ssl_ || SSL_set_fd(ssl_, fd) != 1) throw std::runtime_error("Cannot set up TLS");
  SSL_set_accept_state(ssl_);
}

TlsStream::~TlsStream() {
  SSL_free(ssl_);
}

TlsStep TlsStream::Handshake() {
  const SigpipeHeld held;
  ERR_clear_error();
  const int n = SSL_do_handshake(ssl_);
  if (n == 1) return TlsStep::kDone;
  switch (Result(n)) {
    case kStreamWouldBlock:
      return waits_for_ == POLLIN ? TlsStep::kWantRead : TlsStep::kWantWrite;
    default:
      return TlsStep::kFailed;
  }
}

ssize_t TlsStream::Read(uint8_t* buffer, size_t size) {
  const SigpipeHeld held;  // a read may write: an alert, a key update
  ERR_clear_error();
  size_t done = 0;
  const int n = SSL_read_ex(ssl_, buffer, size, &done);
  return n == 1 ? static_cast<ssize_t>(done) : Result(n);
}

ssize_t TlsStream::Write(const uint8_t* bytes, size_t size) {
  const SigpipeHeld held;
  ERR_clear_error();
  size_t done = 0;
  const int n = SSL_write_ex(ssl_, bytes, size, &done);
  return n == 1 ? static_cast<ssize_t>(done) : Result(n);
}

void TlsStream::Shutdown() {
  const SigpipeHeld held;
  ERR_clear_error();
  SSL_shutdown(ssl_);
  ERR_clear_error();
}

ssize_t TlsStream::Result(int n) {
  const int error = SSL_get_error(ssl_, n);
  ERR_clear_error();  // what a refusal leaves must not reach the next connection's call
  switch (error) {
    case SSL_ERROR_WANT_READ:
      waits_for_ = POLLIN;
      return kStreamWouldBlock;
    case SSL_ERROR_WANT_WRITE:
      waits_for_ = POLLOUT;
      return kStreamWouldBlock;
    case SSL_ERROR_ZERO_RETURN:
      return 0;
    default:
      return kStreamFailed;
  }
}

}  // namespace quorvex
