// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// When the search may try a port again that failed or dropped: not before an interval that starts
// at 0.5 s and doubles up to 10 s with each failure in a row, so that a board's reset line or a
// Bluetooth connect is not worked twice a second. Times are milliseconds of the session's
// wrapping clock (TickCount).

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace quorvex {

class RetryBackoff {
 public:
  static constexpr uint32_t kFirstMs = 500;
  static constexpr uint32_t kLongestMs = 10000;

  // The port failed to open or to answer, or its connection was dropped, at `now`.
  void Failed(const std::string& path, uint32_t now);
  // The port connected: its next failure waits the first interval again.
  void Connected(const std::string& path);
  // Forgets ports that are no longer listed, so that a device plugged in again starts afresh.
  void Keep(const std::vector<std::string>& listed);

  bool Ready(const std::string& path, uint32_t now) const;
  // The earliest time a waiting port becomes ready; nothing when none waits.
  std::optional<uint32_t> NextDeadline(uint32_t now) const;
  // The ports to try at `now`, in the order given: first those that have not failed, then those
  // whose wait is over. Ports still waiting are left out.
  std::vector<std::string> Order(const std::vector<std::string>& ports, uint32_t now) const;

 private:
  struct Wait {
    uint32_t interval_ms = 0;
    uint32_t ready_at = 0;
  };
  std::map<std::string, Wait> waits_;  // ports that failed since they last connected
};

// The ports with `last_port`, where the device ran last time, moved to the front when listed.
std::vector<std::string> LastPortFirst(std::vector<std::string> ports,
                                       const std::string& last_port);

}  // namespace quorvex
