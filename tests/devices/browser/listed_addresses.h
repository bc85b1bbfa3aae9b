// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The PC's LAN addresses and host name as a test lists them: loopback addresses standing in for
// the LAN.

#include <string>
#include <utility>
#include <vector>

#include "devices/browser/network_addresses.h"

namespace quorvex {

struct ListedAddresses final : NetworkAddresses {
  explicit ListedAddresses(std::vector<std::string> lan = {}, std::string host = {})
      : lan(std::move(lan)), host(std::move(host)) {}
  std::vector<std::string> LanAddresses() override { return lan; }
  std::string HostName() override { return host; }

  std::vector<std::string> lan;
  std::string host;
};

}  // namespace quorvex
