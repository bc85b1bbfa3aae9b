// SPDX-License-Identifier: GPL-3.0-or-later
#include "serial/my_serial.h"

#include <pthread.h>
#include <sched.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

namespace quorvex {

namespace {

constexpr int kReadChunk = 1000;
constexpr int kDriverQueue = 65000;

}  // namespace

MySerial::MySerial(TonePlayer& tone) : tone_(tone) {}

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
    if (!receive_thread.joinable()) {
      Check(!m_fStopping.load(), "!m_fStopping");
      StartReceiveThread();
    }
    port_path = path;
    settings = {baud, parity, data_bits, stop_bits, flow};
    open_error = 0;
    return true;
  } catch (const SerialException& e) {
    Close();
    open_error = e.error;
    return false;
  }
}

void MySerial::StartReceiveThread() {
  link_lost_ = false;
  link_error_.clear();
  wake_fd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (wake_fd_ < 0) ThrowSerialException(0);
  try {
    receive_thread = std::thread([this] { ReceiveThread(); });
  } catch (const std::system_error& e) {
    Trace("Cannot start the receive thread!");
    ThrowSerialException(static_cast<uint32_t>(e.code().value()));
  }
  pthread_setname_np(receive_thread.native_handle(), "serial-rx");
  // The lowest real-time priority already runs ahead of every ordinary thread, which is all the
  // link needs, and stays below the kernel's interrupt threads. An ordinary user may not have
  // real-time priorities at all; the thread then keeps the normal one.
  sched_param param{};
  param.sched_priority = sched_get_priority_min(SCHED_FIFO);
  const int error = pthread_setschedparam(receive_thread.native_handle(), SCHED_FIFO, &param);
  if (error != 0 && error != EPERM) {
    Trace("Cannot raise the receive thread's priority");
    ThrowSerialException(static_cast<uint32_t>(error));
  }
}

std::string MySerial::LinkError() const {
  return link_lost_.load() ? link_error_ : std::string();
}

void MySerial::Close() {
  if (receive_thread.joinable()) {
    ApplyTimeouts(kBlockTimeouts);
    m_fStopping = true;
    Wake();
    receive_thread.join();
    m_fStopping = false;
    try {
      Purge();
    } catch (const SerialException&) {
      // A line that hung up refuses the flush; it is being closed anyway.
    }
    rx.ClearReceived();
  }
  if (wake_fd_ >= 0) {
    close(wake_fd_);
    wake_fd_ = -1;
  }
  {
    std::lock_guard lock(write_mutex_);
    pending_.clear();
  }
  CSerialPort::Close();
}

void MySerial::ApplyTimeouts(const Timeouts& profile) {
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
  if (written < n) {
    const bool was_empty = pending_.empty();
    pending_.insert(pending_.end(), data + written, data + n);
    if (was_empty) Wake();
  }
}

void MySerial::Wake() {
  const uint64_t one = 1;
  [[maybe_unused]] const ssize_t n = write(wake_fd_, &one, sizeof one);
}

bool MySerial::HasPendingWrites() {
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

bool MySerial::ReadAvailable() {
  uint8_t chunk[kReadChunk];
  int count = 0;
  bool ended = false;
  while (!m_fStopping.load() && Read(chunk, kReadChunk, &count)) {
    if (count == 0) {
      ended = true;
      break;
    }
    rx.AppendReceived(chunk, count);
  }
  uint32_t errors = 0;
  if (!ended && ClearError(&errors) && (errors & kLineErrorMask) != 0) tone_.Beep(1000, 50);
  return ended;
}

void MySerial::ReceiveThread() {
  try {
    while (!m_fStopping.load()) {
      const PortEvents events = WaitEvent(HasPendingWrites(), wake_fd_, -1);
      if (events.woken) {
        uint64_t count;
        [[maybe_unused]] const ssize_t n = read(wake_fd_, &count, sizeof count);
      }
      if (m_fStopping.load()) break;
      const bool ended = events.readable && ReadAvailable();
      if (events.writable) SendPending();
      // The other side hung up: what it sent before is in; waiting on would only spin.
      if (ended || events.hangup) break;
    }
  } catch (const SerialException& e) {
    char text[4096];
    e.FormatErrorText(text, sizeof text);
    Trace(text, static_cast<long>(e.error));
    link_error_ = text;
  }
  // Ended by itself (hang-up or read error), not by Close: whoever waits on the buffer learns it.
  if (!m_fStopping.load()) {
    link_lost_ = true;
    rx.NotifyWaiter();
  }
}

}  // namespace quorvex
