// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The server's side of a WebSocket after its upgrade, framed by libwslay over a ByteStream. The
// page sends binary messages of at most kMaxMessage bytes, masked as every client must, without
// extensions; anything else ends the link with the close code that says why. The server sends
// text messages. Reading and writing happen only when the controller's poll() says the stream
// is ready: nothing here blocks or keeps a thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "devices/browser/byte_stream.h"

struct wslay_event_context;

namespace quorvex {

inline constexpr size_t kMaxMessage = 1024;

// The Sec-WebSocket-Accept value for a client's Sec-WebSocket-Key.
std::string WebSocketAccept(std::string_view key);

class WebSocket {
 public:
  using OnMessage = std::function<void(std::string_view payload)>;
  WebSocket(ByteStream& stream, OnMessage on_message);
  ~WebSocket();
  WebSocket(const WebSocket&) = delete;
  WebSocket& operator=(const WebSocket&) = delete;

  // Reads what the stream holds and hands on each complete message. False once the link is
  // over: closed by either side, failed, or refused for a broken rule (a close frame then waits
  // in Flush()).
  bool Receive();
  // Queues a text message.
  void SendText(std::string_view text);
  // Starts the closing handshake with `code`.
  void Close(uint16_t code, std::string_view reason);
  // Writes what is queued as far as the stream takes it; false when the stream failed.
  bool Flush();
  bool WantsWrite() const;
  bool WantsRead() const;
  // The close code received, or the one the server sent for a broken rule; 0 while open.
  uint16_t CloseCode() const;

 private:
  struct Callbacks;  // wslay's callbacks, which reach the members through the user pointer
  friend struct Callbacks;

  ByteStream& stream_;
  OnMessage on_message_;
  wslay_event_context* ctx_ = nullptr;
  uint16_t close_code_ = 0;
  bool failed_ = false;
};

}  // namespace quorvex
