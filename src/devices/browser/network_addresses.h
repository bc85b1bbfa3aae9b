// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The PC's addresses on its local networks, and its host name, as the pairing panel offers them
// and the certificate names them. Tests put in their own list of 127.0.0.x addresses.

#include <string>
#include <vector>

namespace quorvex {

struct NetworkAddresses {
  virtual ~NetworkAddresses() = default;
  // IPv4 addresses of the interfaces that are up, loopback left out, in the system's order.
  virtual std::vector<std::string> LanAddresses() = 0;
  // The host name, as NAME.local would carry it.
  virtual std::string HostName() = 0;
};

// The system's own: getifaddrs(3) and gethostname(2).
struct SystemNetworkAddresses final : NetworkAddresses {
  std::vector<std::string> LanAddresses() override;
  std::string HostName() override;
};

}  // namespace quorvex
