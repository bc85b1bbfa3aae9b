// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The wait forced on an address after a wrong credential: 1 s after the first, doubling with
// each further one up to 60 s, so that guessing a token of 128 bits stays hopeless even on a
// hostile network. A good credential clears the address; an address that stays quiet for ten
// of its longest waits is forgotten, so the table keeps only those guessing now.

#include <cstdint>
#include <map>
#include <string>

namespace quorvex {

inline constexpr uint32_t kFirstBackoffMs = 1000;
inline constexpr uint32_t kLongestBackoffMs = 60 * 1000;

class AddressBackoff {
 public:
  // A wrong credential from `address` at `now` (ms of the session's clock).
  void Failed(const std::string& address, uint32_t now);
  void Succeeded(const std::string& address) { entries_.erase(address); }
  // Milliseconds `address` must still wait at `now`, 0 when it may try.
  uint32_t Wait(const std::string& address, uint32_t now) const;

 private:
  struct Entry {
    uint32_t until = 0;  // the end of the wait
    uint32_t delay = 0;  // the wait after the last failure
  };
  std::map<std::string, Entry> entries_;
};

}  // namespace quorvex
