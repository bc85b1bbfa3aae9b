// SPDX-License-Identifier: GPL-3.0-or-later
#include "devices/browser/web_socket.h"

#include <openssl/evp.h>
#include <openssl/sha.h>
#include <wslay/wslay.h>

#include <new>

namespace quorvex {

std::string WebSocketAccept(std::string_view key) {
  static constexpr std::string_view kGuid = "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
  const std::string text = std::string(key) + std::string(kGuid);
  unsigned char digest[SHA_DIGEST_LENGTH];
  SHA1(reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest);
  unsigned char encoded[4 * ((SHA_DIGEST_LENGTH + 2) / 3) + 1];
  const int length = EVP_EncodeBlock(encoded, digest, SHA_DIGEST_LENGTH);
  return std::string(reinterpret_cast<const char*>(encoded), length);
}

struct WebSocket::Callbacks {
  static ssize_t Recv(wslay_event_context_ptr ctx, uint8_t* buffer, size_t size, int, void* user) {
    return Result(ctx, static_cast<WebSocket*>(user)->stream_.Read(buffer, size));
  }
  static ssize_t Send(wslay_event_context_ptr ctx, const uint8_t* bytes, size_t size, int,
                      void* user) {
    return Result(ctx, static_cast<WebSocket*>(user)->stream_.Write(bytes, size));
  }
  static void Message(wslay_event_context_ptr ctx, const wslay_event_on_msg_recv_arg* arg,
                      void* user) {
    auto* self = static_cast<WebSocket*>(user);
    if (arg->opcode == WSLAY_BINARY_FRAME) {
      self->on_message_(std::string_view(reinterpret_cast<const char*>(arg->msg), arg->msg_length));
    } else if (arg->opcode == WSLAY_TEXT_FRAME) {
      // The page speaks in binary frames only; text is someone else's protocol.
      self->close_code_ = WSLAY_CODE_UNSUPPORTED_DATA;
      wslay_event_queue_close(ctx, WSLAY_CODE_UNSUPPORTED_DATA, nullptr, 0);
      wslay_event_shutdown_read(ctx);
    } else if (arg->opcode == WSLAY_CONNECTION_CLOSE && self->close_code_ == 0) {
      self->close_code_ = arg->status_code ? arg->status_code : uint16_t{WSLAY_CODE_NO_STATUS_RCVD};
    }
  }
  static ssize_t Result(wslay_event_context_ptr ctx, ssize_t n) {
    if (n > 0) return n;
    // The end of the stream is a failure too: wslay has no other word for it.
    wslay_event_set_error(
        ctx, n == kStreamWouldBlock ? WSLAY_ERR_WOULDBLOCK : WSLAY_ERR_CALLBACK_FAILURE);
    return -1;
  }
};

WebSocket::WebSocket(ByteStream& stream, OnMessage on_message)
    : stream_(stream), on_message_(std::move(on_message)) {
  wslay_event_callbacks callbacks{};
  callbacks.recv_callback = Callbacks::Recv;
  callbacks.send_callback = Callbacks::Send;
  callbacks.on_msg_recv_callback = Callbacks::Message;
  if (wslay_event_context_server_init(&ctx_, &callbacks, this) != 0) throw std::bad_alloc();
  wslay_event_config_set_max_recv_msg_length(ctx_, kMaxMessage);
  wslay_event_config_set_allowed_rsv_bits(ctx_, WSLAY_RSV_NONE);
}

WebSocket::~WebSocket() {
  wslay_event_context_free(ctx_);
}

bool WebSocket::Receive() {
  if (failed_) return false;
  if (wslay_event_want_read(ctx_) && wslay_event_recv(ctx_) != 0) failed_ = true;
  return !failed_ && wslay_event_want_read(ctx_);
}

void WebSocket::SendText(std::string_view text) {
  wslay_event_msg message{WSLAY_TEXT_FRAME, reinterpret_cast<const uint8_t*>(text.data()),
                          text.size()};
  wslay_event_queue_msg(ctx_, &message);
}

void WebSocket::Close(uint16_t code, std::string_view reason) {
  if (close_code_ == 0) close_code_ = code;
  wslay_event_queue_close(ctx_, code, reinterpret_cast<const uint8_t*>(reason.data()),
                          reason.size());
}

bool WebSocket::Flush() {
  if (failed_) return false;
  if (wslay_event_want_write(ctx_) && wslay_event_send(ctx_) != 0) failed_ = true;
  return !failed_;
}

uint16_t WebSocket::CloseCode() const {
  // A broken rule that wslay found itself shows only in the close it sent.
  if (close_code_ == 0 && wslay_event_get_close_sent(ctx_))
    return wslay_event_get_status_code_sent(ctx_);
  return close_code_;
}

bool WebSocket::WantsWrite() const {
  return !failed_ && wslay_event_want_write(ctx_);
}
bool WebSocket::WantsRead() const {
  return !failed_ && wslay_event_want_read(ctx_);
}

}  // namespace quorvex
