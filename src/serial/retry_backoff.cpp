// SPDX-License-Identifier: GPL-3.0-or-later
#include "serial/retry_backoff.h"

#include <algorithm>
#include <set>

namespace quorvex {

namespace {

// `a` is at or after `b` on the wrapping clock.
bool NotBefore(uint32_t a, uint32_t b) {
  return static_cast<int32_t>(a - b) >= 0;
}

}  // namespace

void RetryBackoff::Failed(const std::string& path, uint32_t now) {
  Wait& wait = waits_[path];
  wait.interval_ms = wait.interval_ms == 0 ? kFirstMs : std::min(wait.interval_ms * 2, kLongestMs);
  wait.ready_at = now + wait.interval_ms;
}

void RetryBackoff::Connected(const std::string& path) {
  waits_.erase(path);
}

void RetryBackoff::Keep(const std::vector<std::string>& listed) {
  const std::set<std::string> keep(listed.begin(), listed.end());
  std::erase_if(waits_, [&](const auto& entry) { return !keep.contains(entry.first); });
}

bool RetryBackoff::Ready(const std::string& path, uint32_t now) const {
  const auto found = waits_.find(path);
  return found == waits_.end() || NotBefore(now, found->second.ready_at);
}

std::optional<uint32_t> RetryBackoff::NextDeadline(uint32_t now) const {
  std::optional<uint32_t> next;
  for (const auto& [path, wait] : waits_) {
    if (NotBefore(now, wait.ready_at)) continue;
    if (!next || NotBefore(*next, wait.ready_at)) next = wait.ready_at;
  }
  return next;
}

std::vector<std::string> RetryBackoff::Order(const std::vector<std::string>& ports,
                                             uint32_t now) const {
  std::vector<std::string> fresh;
  std::vector<std::string> again;
  for (const std::string& port : ports) {
    if (!waits_.contains(port)) {
      fresh.push_back(port);
    } else if (Ready(port, now)) {
      again.push_back(port);
    }
  }
  fresh.insert(fresh.end(), again.begin(), again.end());
  return fresh;
}

std::vector<std::string> LastPortFirst(std::vector<std::string> ports,
                                       const std::string& last_port) {
  const auto found = std::find(ports.begin(), ports.end(), last_port);
  if (found != ports.end()) std::rotate(ports.begin(), found, found + 1);
  return ports;
}

}  // namespace quorvex
