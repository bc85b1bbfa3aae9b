// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The serial link to the phone's console: a port with a receive thread of its own.
//
// Principles of operation. OpenLink opens the port and starts the receive thread. The thread
// sleeps in poll on the port and on a wake-up eventfd; when bytes come it reads them in chunks of
// at most 1000 and appends each chunk to `rx` with one AppendReceived, from which the window's
// thread takes them (rx.ReadChar, rx.ReadBlock). Close sets m_fStopping and signals the eventfd;
// the eventfd stays readable until drained, so a stop asked at any moment ends the thread's next
// or current wait. Writes go out from the caller's thread without waiting: what the port cannot
// take at once is queued, in call order, and the receive thread sends it when the port becomes
// writable. When the other side hangs up the thread ends quietly; nothing more arrives and the
// link reports it through LinkLost and the buffer's notifier.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/tone_player.h"
#include "serial/receive_buffer.h"
#include "serial/serial_port.h"

namespace quorvex {

class MySerial : public CSerialPort, public PortSide {
 public:
  explicit MySerial(TonePlayer& tone);  // beeps 1000 Hz for 50 ms on a line error
  ~MySerial() override;

  // Opens the port with these settings and starts the receive thread. False, with the link
  // closed again, when anything fails; never raises. `wait` lets a device that is still coming
  // up (a Bluetooth link) refuse the open for a while; the error of a failure is `open_error`.
  bool OpenLink(const std::string& path, uint32_t baud, Parity parity, uint8_t data_bits,
                StopBits stop_bits, FlowControl flow, const OpenWait& wait = {});
  // Stops the receive thread, drops what arrived and was not read, closes the port. Does
  // nothing on a closed link; never raises.
  void Close() override;
  // Sends n bytes (n = 0: `bytes` is a zero-terminated text, sent without its terminator) and
  // returns at once. Raises SerialException on a closed link or a failed write.
  void WriteBytes(const void* bytes, int n);

  bool IsOpen() const override { return CSerialPort::IsOpen(); }
  // Hands the profile to the port unless it is the one applied last; remembers it.
  void ApplyTimeouts(const Timeouts& profile) override;

  // The receive thread ended by itself: the other side hung up or a read failed. Cleared by
  // OpenLink; the link stays open until Close.
  bool LinkLost() const { return link_lost_.load(); }
  // The system's text for the read that failed, when one did; read after LinkLost.
  std::string LinkError() const;

  ReceiveBuffer rx{*this};
  Timeouts applied_timeouts;  // the profile the port has; a fresh open starts from zeros


  // The settings of the last successful OpenLink; nothing reads them back.
  std::string port_path;
  LineSettings settings;
  uint32_t open_error = 0;  // errno of the last OpenLink that failed, 0 after one that worked

 private:
  void StartReceiveThread();
  void ReceiveThread();
  // Reads until the port has nothing more; true when the line has ended.
  bool ReadAvailable();
  void SendPending();
  bool HasPendingWrites();
  void Wake();

  TonePlayer& tone_;
  std::atomic<bool> m_fStopping{false};  // set by Close, read by the receive thread
  std::thread receive_thread;            // joinable from OpenLink until the end of Close
  int wake_fd_ = -1;                     // eventfd: Close's stop and WriteBytes' queued bytes
  std::atomic<bool> link_lost_{false};   // written by the receive thread as it ends
  std::string link_error_;               // written before link_lost_, read after it

  std::mutex write_mutex_;        // guards pending_ and keeps writes in call order; taken by
  std::vector<uint8_t> pending_;  // WriteBytes and by the receive thread as it sends them
};

}  // namespace quorvex
