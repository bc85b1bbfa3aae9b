// SPDX-License-Identifier: GPL-3.0-or-later
#include "devices/browser/request_head.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace quorvex {
namespace {

constexpr size_t kMaxFields = 100;

bool SameText(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// A token of RFC 9110: the characters of a method or a field name.
bool IsToken(std::string_view s) {
  if (s.empty()) return false;
  return std::all_of(s.begin(), s.end(), [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return std::isalnum(u) || std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
  });
}

// Field values may hold visible characters, spaces and tabs; never control characters.
bool IsFieldValue(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return u == '\t' || (u >= 0x20 && u != 0x7f);
  });
}

// Whether a comma-separated list names `word`, in any case.
bool ListHas(std::string_view list, std::string_view word) {
  while (!list.empty()) {
    const size_t comma = list.find(',');
    if (SameText(Trim(list.substr(0, comma)), word)) return true;
    if (comma == std::string_view::npos) break;
    list.remove_prefix(comma + 1);
  }
  return false;
}

void Append(std::string& list, std::string_view value) {
  if (!list.empty()) list += ", ";
  list += value;
}

bool ParseRequestLine(std::string_view line, RequestHead& head) {
  const size_t first = line.find(' ');
  if (first == std::string_view::npos) return false;
  const size_t second = line.find(' ', first + 1);
  if (second == std::string_view::npos) return false;
  const std::string_view method = line.substr(0, first);
  const std::string_view target = line.substr(first + 1, second - first - 1);
  const std::string_view version = line.substr(second + 1);
  if (!IsToken(method) || version != "HTTP/1.1") return false;
  if (target.empty() || target.front() != '/') return false;
  if (!std::all_of(target.begin(), target.end(),
                   [](char c) { return c > 0x20 && static_cast<unsigned char>(c) < 0x7f; }))
    return false;
  head.method = method;
  head.target = target;
  return true;
}

bool ParseField(std::string_view name, std::string_view value, RequestHead& head, bool& has_host,
                bool& upgrade_websocket, bool& connection_upgrade) {
  if (SameText(name, "Host")) {
    if (has_host) return false;  // two hosts: which one was meant is anyone's guess
    has_host = true;
    head.host = value;
  } else if (SameText(name, "Origin")) {
    if (head.origin) return false;
    head.origin = std::string(value);
  } else if (SameText(name, "Upgrade")) {
    upgrade_websocket = upgrade_websocket || ListHas(value, "websocket");
  } else if (SameText(name, "Connection")) {
    connection_upgrade = connection_upgrade || ListHas(value, "upgrade");
  } else if (SameText(name, "Sec-WebSocket-Key")) {
    head.websocket_key = value;
  } else if (SameText(name, "Sec-WebSocket-Version")) {
    head.websocket_version = value;
  } else if (SameText(name, "Sec-WebSocket-Protocol")) {
    Append(head.websocket_protocols, value);
  } else if (SameText(name, "X-Quorvex-Key")) {
    head.pairing_key = value;
  } else if (SameText(name, "Content-Length")) {
    size_t length = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), length);
    if (error != std::errc() || end != value.data() + value.size() || value.empty()) return false;
    if (head.content_length && *head.content_length != length) return false;
    head.content_length = length;
  } else if (SameText(name, "Transfer-Encoding")) {
    return false;  // bodies come with a length or not at all
  }
  return true;
}

}  // namespace

HeadResult ParseRequestHead(std::string_view bytes) {
  HeadResult result;
  const size_t end = bytes.substr(0, kMaxRequestHead).find("\r\n\r\n");
  if (end == std::string_view::npos) {
    result.status =
        bytes.size() >= kMaxRequestHead ? HeadStatus::kTooLarge : HeadStatus::kIncomplete;
    return result;
  }
  result.length = end + 4;
  result.status = HeadStatus::kMalformed;
  std::string_view rest = bytes.substr(0, end + 2);  // every line ends with CR LF
  RequestHead& head = result.head;
  bool has_host = false, upgrade_websocket = false, connection_upgrade = false;
  size_t fields = 0;
  for (bool first = true; !rest.empty(); first = false) {
    const size_t eol = rest.find("\r\n");
    const std::string_view line = rest.substr(0, eol);
    rest.remove_prefix(eol + 2);
    if (line.find_first_of("\r\n") != std::string_view::npos) return result;  // a bare CR or LF
    if (first) {
      if (!ParseRequestLine(line, head)) return result;
      continue;
    }
    if (++fields > kMaxFields) return result;
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos) return result;  // folded lines are refused too
    const std::string_view name = line.substr(0, colon);
    const std::string_view value = Trim(line.substr(colon + 1));
    if (!IsToken(name) || !IsFieldValue(value)) return result;
    if (!ParseField(name, value, head, has_host, upgrade_websocket, connection_upgrade))
      return result;
  }
  if (!has_host || head.host.empty()) return result;
  head.upgrade = upgrade_websocket && connection_upgrade;
  result.status = HeadStatus::kComplete;
  return result;
}

}  // namespace quorvex
