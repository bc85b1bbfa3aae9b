// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The receive side of the serial link: an unbounded FIFO of received bytes. Whoever reads the
// port appends whole chunks with AppendReceived; the controller's thread takes bytes one at a
// time with ReadChar, or a few with ReadBlock, waiting a bounded time when none is there. While it
// waits it lets the port side pull bytes from the port itself (the link has no thread of its
// own); a port side that does not pull leaves the buffer to wait for another thread's append.
// The buffer also asks whether the port is open, and has it apply the time-out profile that the
// read needs.

#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

#include "core/clock.h"
#include "serial/manual_reset_event.h"

namespace quorvex {

// A time-out profile: ReadIntervalTimeout, ReadTotalTimeoutMultiplier, ReadTotalTimeoutConstant,
// WriteTotalTimeoutMultiplier, WriteTotalTimeoutConstant.
struct Timeouts {
  uint32_t read_interval = 0;
  uint32_t read_total_multiplier = 0;
  uint32_t read_total_constant = 0;
  uint32_t write_total_multiplier = 0;
  uint32_t write_total_constant = 0;
  bool operator==(const Timeouts&) const = default;
};

// A read returns what the driver holds, else waits for one byte, at most 200 ms.
inline constexpr Timeouts kCharTimeouts{0xFFFFFFFFu, 0xFFFFFFFFu, 200, 0, 0};
// A read gathers its byte count for at most 100 ms.
inline constexpr Timeouts kBlockTimeouts{0, 0, 100, 0, 0};

enum class PullResult {
  kNotPulling,  // bytes come from another thread: wait for its append
  kWaited,      // the port was waited on (at most the time given) and what came is in
  kEnded,       // the line has ended: nothing more will come
};

// What the receive side needs to know of the port.
struct PortSide {
  virtual ~PortSide() = default;
  virtual bool IsOpen() const = 0;
  virtual void ApplyTimeouts(const Timeouts& profile) = 0;
  // Waits at most `timeout_ms` for the port's bytes, appending them to the buffer.
  virtual PullResult Pull(int /*timeout_ms*/) { return PullResult::kNotPulling; }
};

// Raised by ReadChar on a time-out while raise_on_timeout is set.
struct ReadTimeout {
  int value = -1;
};

class ReceiveBuffer {
 public:
  // Its waits are measured on `clock`, and arrivals stamped from it.
  explicit ReceiveBuffer(PortSide& port, Clock& clock = RealClock()) : port_(port), clock_(clock) {}

  // The next byte (0..255), or -1 when none came within `timeout_ms` or the port is closed.
  // With raise_on_timeout set, a time-out on an open port raises ReadTimeout instead.
  int ReadChar(int timeout_ms);
  // Up to n bytes into `buffer`, waiting a bounded time for them; never raises ReadTimeout.
  int ReadBlock(uint8_t* buffer, int n);
  // Sets raise_on_timeout and returns its previous value.
  bool SetRaiseOnTimeout(bool raise);

  int ReceivedCount() const { return rx_count_.load(); }
  // Removes the front byte. The caller holds rx_mutex and has seen a count of at least 1.
  uint8_t TakeByte();
  // Called with the bytes of one port read.
  void AppendReceived(const uint8_t* bytes, int count);
  // Drops every byte; called as the link closes.
  void ClearReceived();
  // Takes every byte that has arrived, without waiting, into `into` (which it replaces); a
  // caller that keeps `into` from one take to the next allocates nothing for it.
  void TakeAll(std::vector<uint8_t>& into);
  // Micros() of the buffer's clock when the last bytes were appended.
  int64_t LastAppendMicros() const { return last_append_us_.load(); }

  std::mutex& rx_mutex() { return rx_mutex_; }
  ManualResetEvent& rx_event() { return rx_event_; }

 private:
  int TakeUpTo(uint8_t* buffer, int n);
  // Waits until at least `count` bytes are in, at most `timeout_ms`; true when they are.
  bool WaitForBytes(int count, int timeout_ms);

  PortSide& port_;
  Clock& clock_;
  std::mutex rx_mutex_;        // guards rx_buffer_ and every change of rx_count_
  ManualResetEvent rx_event_;  // set by the producer only, reset by the consumer only
  std::deque<uint8_t> rx_buffer_;
  std::atomic<int32_t> rx_count_{0};  // read without the mutex by the waiting steps
  std::atomic<int64_t> last_append_us_{0};
  std::atomic<bool> raise_on_timeout_{false};
};

}  // namespace quorvex
