// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Where the server listens, as the user writes it: "ADDRESS" or "ADDRESS:PORT", an IPv4 address
// ("0.0.0.0" for every interface, only when asked for) and a port above 1024.

#include <optional>
#include <string>
#include <string_view>

namespace quorvex {

inline constexpr unsigned kDefaultBrowserPort = 48620;

struct ListenAddress {
  std::string address;  // empty: the choice is left to the pairing panel
  unsigned port = kDefaultBrowserPort;
};

// Nothing when `text` is not such an address.
std::optional<ListenAddress> ParseListenAddress(std::string_view text,
                                                unsigned default_port = kDefaultBrowserPort);

}  // namespace quorvex
