// SPDX-License-Identifier: GPL-3.0-or-later
#include "serial/my_serial.h"

#include <poll.h>

#include <cerrno>
#include <cstring>

#include "core/clock.h"

namespace quorvex {

namespace {

constexpr int kReadChunk = 1000;
constexpr int kDriverQueue = 65000;

}  // namespace

MySerial::MySerial(TonePlayer& tone, Clock& clock) : rx(*this, clock), tone_(tone), clock_(clock) {}

MySerial::~MySerial() {
  Close();
}

bool MySerial::OpenLink(const std::string& path, uint32_t baud, Parity parity, uint8_t data_bits,
                        StopBits stop_bits, FlowControl flow, const OpenWait& wait) {
  open_error = 0;
  try {
    Open(path, baud, parity, data_bits, stop_bits, flow, wait);
    // A port fresh from open has no profile of ours yet.
    applied_timeouts = {};
    ApplyTimeouts(kCharTimeouts);
    Setup(kDriverQueue, kDriverQueue);
    link_lost_ = false;
    link_error_.clear();
    port_path = path;
    settings = {baud, parity, data_bits, stop_bits, flow};
    return true;
  } catch (const SerialException& e) {
    Close();
    open_error = e.error;
    return false;
  }
}

std::string MySerial::LinkError() const {
  return link_lost_ ? link_error_ : std::string();
}

void MySerial::Close() {
  if (IsOpen()) {
    ApplyTimeouts(kBlockTimeouts);
    try {
      Purge();
    } catch (const SerialException&) {
      // A line that hung up refuses the flush; it is being closed anyway.
    }
  }
  rx.ClearReceived();
  {
    std::lock_guard lock(write_mutex_);
    pending_.clear();
  }
  CSerialPort::Close();
}

void MySerial::ApplyTimeouts(const Timeouts& profile) {
  if (!IsOpen()) return;
  if (!(profile == applied_timeouts)) SetTimeouts(profile);
  applied_timeouts = profile;
}

void MySerial::WriteBytes(const void* bytes, int n) {
  if (n == 0) n = static_cast<int>(std::strlen(static_cast<const char*>(bytes)));
  if (n < 0) n = 0;
  const auto* data = static_cast<const uint8_t*>(bytes);
  std::lock_guard lock(write_mutex_);
  int written = 0;
  // Bytes queued earlier go first; only when none wait may new ones go straight to the port.
  if (pending_.empty() && !Write(data, n, &written)) written = 0;
  if (written < n) pending_.insert(pending_.end(), data + written, data + n);
}

bool MySerial::HasPendingWrites() const {
  std::lock_guard lock(write_mutex_);
  return !pending_.empty();
}

void MySerial::SendPending() {
  std::lock_guard lock(write_mutex_);
  int written = 0;
  if (!pending_.empty() && Write(pending_.data(), static_cast<int>(pending_.size()), &written)) {
    pending_.erase(pending_.begin(), pending_.begin() + written);
  }
}

void MySerial::Lose(std::string error) {
  if (link_lost_) return;
  link_error_ = std::move(error);
  link_lost_ = true;
}

void MySerial::ReadAvailable() {
  uint8_t chunk[kReadChunk];
  int count = 0;
  try {
    while (Read(chunk, kReadChunk, &count)) {
      if (count == 0) return Lose("");
      rx.AppendReceived(chunk, count);
      // A short read took what there was; poll() tells when more comes, no read need find none.
      if (count < kReadChunk) break;
    }
    uint32_t errors = 0;
    if (ClearError(&errors) && (errors & kLineErrorMask) != 0) tone_.Beep(1000, 50);
  } catch (const SerialException& e) {
    char text[4096];
    e.FormatErrorText(text, sizeof text);
    Lose(text);
  }
}

PullResult MySerial::Pull(int timeout_ms) {
  if (!IsOpen() || link_lost_) return PullResult::kEnded;
  pollfd fd{m_hComm, static_cast<short>(POLLIN | (HasPendingWrites() ? POLLOUT : 0)), 0};
  if (clock_.Poll(&fd, 1, timeout_ms < 0 ? 0 : timeout_ms) < 0) return PullResult::kWaited;
  Service({&fd, 1}, 0);
  return link_lost_ ? PullResult::kEnded : PullResult::kWaited;
}

void MySerial::AddWaits(std::vector<pollfd>& into) const {
  if (!IsOpen() || link_lost_) return;
  into.push_back({m_hComm, static_cast<short>(POLLIN | (HasPendingWrites() ? POLLOUT : 0)), 0});
}

int64_t MySerial::NextDeadlineUs() const {
  return kNoDeadline;
}

void MySerial::Service(std::span<const pollfd> ready, int64_t /*now_us*/) {
  if (!IsOpen() || link_lost_ || ready.empty()) return;
  const short seen = ready.front().revents;
  if (seen & POLLNVAL) return Lose(std::strerror(EBADF));
  if (seen & POLLIN) ReadAvailable();
  try {
    if ((seen & POLLOUT) && !link_lost_) SendPending();
  } catch (const SerialException& e) {
    char text[4096];
    e.FormatErrorText(text, sizeof text);
    Lose(text);
  }
  // A hang-up with bytes still to read reads them first; the read then sees the end.
  if ((seen & (POLLHUP | POLLERR)) && !(seen & POLLIN)) Lose("");
}

std::vector<ConnectionId> MySerial::Connections() const {
  if (!IsOpen()) return {};
  return {0};
}

std::string MySerial::Label(ConnectionId /*id*/) const {
  return port_path;
}

std::vector<uint8_t> MySerial::Take(ConnectionId /*id*/) {
  std::vector<uint8_t> bytes;
  rx.TakeAll(bytes);
  return bytes;
}

bool MySerial::Send(ConnectionId /*id*/, std::string_view bytes) {
  if (!IsOpen() || link_lost_ || bytes.empty()) return IsOpen() && !link_lost_;
  try {
    WriteBytes(bytes.data(), static_cast<int>(bytes.size()));
    return true;
  } catch (const SerialException&) {
    return false;
  }
}

std::optional<std::string> MySerial::Ended(ConnectionId /*id*/) const {
  if (!link_lost_) return std::nullopt;
  return link_error_;
}

void MySerial::Close(ConnectionId /*id*/) {
  CloseRestoring();
}

}  // namespace quorvex
