// SPDX-License-Identifier: GPL-3.0-or-later
#include "devices/browser/address_backoff.h"

#include <algorithm>

namespace quorvex {
namespace {

constexpr uint32_t kForgetAfterMs = 10 * kLongestBackoffMs;

// Time from `from` to `to` on the wrapping clock, 0 when `to` has passed.
uint32_t Until(uint32_t from, uint32_t to) {
  const auto left = static_cast<int32_t>(to - from);
  return left > 0 ? static_cast<uint32_t>(left) : 0;
}

}  // namespace

void AddressBackoff::Failed(const std::string& address, uint32_t now) {
  std::erase_if(entries_, [&](const auto& item) {
    return static_cast<int32_t>(now - item.second.until) > static_cast<int32_t>(kForgetAfterMs);
  });
  Entry& entry = entries_[address];
  entry.delay = entry.delay == 0 ? kFirstBackoffMs : std::min(entry.delay * 2, kLongestBackoffMs);
  entry.until = now + entry.delay;
}

uint32_t AddressBackoff::Wait(const std::string& address, uint32_t now) const {
  const auto found = entries_.find(address);
  return found == entries_.end() ? 0 : Until(now, found->second.until);
}

}  // namespace quorvex
