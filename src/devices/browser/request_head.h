// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The head of an HTTP/1.1 request from the phone's browser, read by a parser of our own that
// knows only what the page needs: the request line and the few fields that decide where a request
// may go. Everything else in the head is skipped; nothing in it is ever run or stored.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace quorvex {

inline constexpr size_t kMaxRequestHead = 8 * 1024;  // bytes up to and with the blank line

struct RequestHead {
  std::string method;  // "GET", "POST", as sent
  std::string target;  // "/", "/link", as sent
  std::string host;    // the Host field, as sent
  std::optional<std::string> origin;
  bool upgrade = false;  // Upgrade: websocket, with Connection naming upgrade
  std::string websocket_key;
  std::string websocket_version;
  std::string websocket_protocols;  // Sec-WebSocket-Protocol, lists joined by ", "
  std::string pairing_key;          // X-Quorvex-Key, the fallback's credential
  std::optional<size_t> content_length;
};

enum class HeadStatus {
  kIncomplete,  // no blank line yet: wait for more bytes
  kTooLarge,    // no blank line within kMaxRequestHead
  kMalformed,   // not a request this parser takes
  kComplete,
};

struct HeadResult {
  HeadStatus status = HeadStatus::kIncomplete;
  size_t length = 0;  // bytes of the head, blank line included, when complete
  RequestHead head;
};

// Reads the head at the start of `bytes`, which may hold the start of a body after it.
HeadResult ParseRequestHead(std::string_view bytes);

}  // namespace quorvex
