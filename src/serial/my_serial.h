// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The serial link to the device's console: one port, read on the thread that uses it.
//
// Principles of operation. OpenLink opens the port; no thread of the link's own reads it. The
// owner's thread either sleeps in its own poll() on the link's AddWaits() and then calls Service,
// which reads what came into `rx` and sends what was queued; or it waits inside a console read
// (rx.ReadChar, rx.ReadBlock), which pulls bytes from the port itself while it waits. Writes go
// out at once where the port takes them; what it cannot take is queued, in call order, and sent
// when the port becomes writable during one of those waits. When the other side hangs up or a
// read fails, the link notes it (LinkLost) and a waiting read returns at once; the port stays
// open until Close.

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/tone_player.h"
#include "core/transport.h"
#include "serial/receive_buffer.h"
#include "serial/serial_port.h"

namespace quorvex {

class MySerial : public CSerialPort, public PortSide, public Transport {
 public:
  // Beeps 1000 Hz for 50 ms on a line error; the waits inside console reads run on `clock`.
  explicit MySerial(TonePlayer& tone, Clock& clock = RealClock());
  ~MySerial() override;

  // Opens the port with these settings. False, with the link closed again, when anything fails;
  // never raises. `wait` lets a device that is still coming up (a Bluetooth link) refuse the
  // open for a while; the error of a failure is `open_error`.
  bool OpenLink(const std::string& path, uint32_t baud, Parity parity, uint8_t data_bits,
                StopBits stop_bits, FlowControl flow, const OpenWait& wait = {});
  // Drops what arrived and was not read, and what waited to be sent, and closes the port. Does
  // nothing on a closed link; never raises.
  void Close() override;
  // Sends n bytes (n = 0: `bytes` is a zero-terminated text, sent without its terminator) and
  // returns at once. Raises SerialException on a closed link or a failed write.
  void WriteBytes(const void* bytes, int n);

  bool IsOpen() const override { return CSerialPort::IsOpen(); }
  // Hands the profile to the port unless it is the one applied last; remembers it.
  void ApplyTimeouts(const Timeouts& profile) override;
  // Waits on the port for bytes, sending queued ones as it can; what came is in `rx`.
  PullResult Pull(int timeout_ms) override;

  // The other side hung up or a read failed. Cleared by OpenLink; the link stays open until
  // Close.
  bool LinkLost() const { return link_lost_; }
  // The system's text for the read that failed, when one did; read after LinkLost.
  std::string LinkError() const;

  // The link as a transport of one connection (id 0) while the port is open.
  void AddWaits(std::vector<pollfd>& into) const override;
  int64_t NextDeadlineUs() const override;
  void Service(std::span<const pollfd> ready, int64_t now_us) override;
  std::vector<ConnectionId> Connections() const override;
  std::string Label(ConnectionId id) const override;
  std::vector<uint8_t> Take(ConnectionId id) override;
  bool Send(ConnectionId id, std::string_view bytes) override;
  std::optional<std::string> Ended(ConnectionId id) const override;
  void Close(ConnectionId id) override;

  // The clock of the waits inside console reads: the dialogues with the device measure on it.
  Clock& clock() const { return clock_; }

  ReceiveBuffer rx;
  Timeouts applied_timeouts;  // the profile the port has; a fresh open starts from zeros

  // The settings of the last successful OpenLink; nothing reads them back.
  std::string port_path;
  LineSettings settings;
  uint32_t open_error = 0;  // errno of the last OpenLink that failed, 0 after one that worked

 private:
  // Reads until the port has nothing more, noting the line's end or a failed read.
  void ReadAvailable();
  void SendPending();
  bool HasPendingWrites() const;
  void Lose(std::string error);

  TonePlayer& tone_;
  Clock& clock_;
  bool link_lost_ = false;
  std::string link_error_;

  // Guards pending_ and keeps writes in call order: the console writes from the owner's thread,
  // and tests may write from another.
  mutable std::mutex write_mutex_;
  std::vector<uint8_t> pending_;
};

}  // namespace quorvex
