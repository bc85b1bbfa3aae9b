// SPDX-License-Identifier: GPL-3.0-or-later
#include "serial/receive_buffer.h"

#include "core/clock.h"

namespace quorvex {

uint8_t ReceiveBuffer::TakeByte() {
  const uint8_t byte = rx_buffer_.front();
  rx_buffer_.pop_front();
  rx_count_.fetch_sub(1);
  return byte;
}

int ReceiveBuffer::TakeUpTo(uint8_t* buffer, int n) {
  std::lock_guard lock(rx_mutex_);
  int taken = 0;
  while (rx_count_.load() > 0 && taken < n) buffer[taken++] = TakeByte();
  return taken;
}

void ReceiveBuffer::AppendReceived(const uint8_t* bytes, int count) {
  std::lock_guard lock(rx_mutex_);
  rx_buffer_.insert(rx_buffer_.end(), bytes, bytes + count);
  rx_count_.fetch_add(count);
  if (rx_count_.load() > 0) rx_event_.Set();
  last_append_us_ = clock_.Micros();
}

void ReceiveBuffer::TakeAll(std::vector<uint8_t>& into) {
  std::lock_guard lock(rx_mutex_);
  into.assign(rx_buffer_.begin(), rx_buffer_.end());
  rx_buffer_.clear();
  rx_count_.store(0);
}

void ReceiveBuffer::ClearReceived() {
  std::lock_guard lock(rx_mutex_);
  rx_buffer_.clear();
  rx_count_.store(0);
}

bool ReceiveBuffer::SetRaiseOnTimeout(bool raise) {
  return raise_on_timeout_.exchange(raise);
}

int ReceiveBuffer::ReadChar(int timeout_ms) {
  int result = -1;
  {
    std::lock_guard lock(rx_mutex_);
    if (rx_count_.load() >= 1) {
      result = TakeByte();
    } else {
      // Reset while the mutex is held, so that a byte appended afterwards leaves it signalled.
      rx_event_.Reset();
    }
  }
  if (result < 0) {
    if (!port_.IsOpen()) return -1;
    port_.ApplyTimeouts(kCharTimeouts);
    if (WaitForBytes(1, timeout_ms)) {
      std::lock_guard lock(rx_mutex_);
      result = TakeByte();
    }
  }
  if (result == -1 && raise_on_timeout_.load()) throw ReadTimeout{};
  return result;
}

bool ReceiveBuffer::WaitForBytes(int count, int timeout_ms) {
  const uint32_t start = clock_.Ticks();
  while (rx_count_.load() < count) {
    const int left = timeout_ms - static_cast<int>(clock_.Ticks() - start);
    if (left <= 0) return false;
    switch (port_.Pull(left)) {
      case PullResult::kWaited:
        break;
      case PullResult::kEnded:
        return rx_count_.load() >= count;
      case PullResult::kNotPulling:
        return rx_event_.WaitFor(left) && rx_count_.load() >= count;
    }
  }
  return true;
}

int ReceiveBuffer::ReadBlock(uint8_t* buffer, int n) {
  rx_event_.Reset();
  int stored = TakeUpTo(buffer, n);
  const int remaining = n - stored;
  if (remaining <= 0) return stored;
  if (!port_.IsOpen()) return stored;
  port_.ApplyTimeouts(kBlockTimeouts);
  if (port_.Pull(0) != PullResult::kNotPulling) {
    // The read gathers its count for the profile's time; with nothing at all by then it waits
    // a while longer for a first byte.
    const int gather = static_cast<int>(kBlockTimeouts.read_total_constant) + 5;
    if (!WaitForBytes(remaining, gather) && rx_count_.load() == 0) WaitForBytes(1, 500);
    return stored + TakeUpTo(buffer + stored, remaining);
  }
  const uint32_t limit = kBlockTimeouts.read_total_constant + 5;
  const uint32_t t0 = clock_.Ticks();
  while (clock_.Ticks() - t0 < limit) {
    clock_.Sleep(1);
    if (rx_count_.load() >= remaining) break;
  }
  if (!rx_event_.WaitFor(500)) return stored;
  return stored + TakeUpTo(buffer + stored, remaining);
}

}  // namespace quorvex
