// SPDX-License-Identifier: GPL-3.0-or-later
#include "devices/browser/listen_address.h"

#include <arpa/inet.h>

#include <charconv>

namespace quorvex {

std::optional<ListenAddress> ParseListenAddress(std::string_view text, unsigned default_port) {
  ListenAddress listen;
  listen.port = default_port;
  const size_t colon = text.find(':');
  if (colon != std::string_view::npos) {
    const std::string_view port = text.substr(colon + 1);
    unsigned value = 0;
    const auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), value);
    if (port.empty() || error != std::errc() || end != port.data() + port.size())
      return std::nullopt;
    if (value <= 1024 || value > 65535) return std::nullopt;
    listen.port = value;
    text = text.substr(0, colon);
  }
  listen.address = text;
  in_addr parsed{};
  if (inet_pton(AF_INET, listen.address.c_str(), &parsed) != 1) return std::nullopt;
  return listen;
}

}  // namespace quorvex
