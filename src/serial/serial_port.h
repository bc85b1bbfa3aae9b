// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// One serial port of the system, opened by its device path. Every operation wraps one system
// call, checks first that the port is open (an assertion report, after which the call goes on
// and fails), and turns a failed call into a SerialException with errno. The termios details
// all live in serial_port.cpp.

#include <termios.h>

#include <cstdint>
#include <string>

#include "core/clock.h"
#include "core/diagnostics.h"
#include "serial/line_errors.h"
#include "serial/line_settings.h"
#include "serial/receive_buffer.h"
#include "serial/serial_assert.h"
#include "serial/serial_exception.h"

namespace quorvex {

inline constexpr int kInvalidHandle = -1;

// What one wait on the port saw. An interrupted or timed-out wait sees nothing.
struct PortEvents {
  bool readable = false;  // bytes are there, or the end of the line is
  bool writable = false;
  bool hangup = false;  // the other side hung up, or the line failed
  bool woken = false;   // the wake-up descriptor was signalled
};

// How long an open may wait for a device that is not ready yet: a Bluetooth rfcomm link answers
// EBUSY, EAGAIN or EIO while it connects, for seconds. A wait of 0 tries once.
struct OpenWait {
  int wait_ms = 0;
  int cancel_fd = -1;     // readable: give up at once (ECANCELED); -1: none
  Clock* clock = nullptr;  // the wait's time; none: the steady clock
};

class CSerialPort {
 public:
  CSerialPort() = default;
  virtual ~CSerialPort();
  CSerialPort(const CSerialPort&) = delete;
  CSerialPort& operator=(const CSerialPort&) = delete;

  // Closes (through the virtual Close), opens `path` for this process alone and applies the line
  // settings. Raises SerialException when the device cannot be opened (EACCES when another
  // program holds it) or configured; in the second case the port stays open for the caller to
  // close. A setting out of range is reported as "FALSE" and leaves that setting as it was.
  // The device's own settings, as they were before ours, are kept until the port is closed.
  bool Open(const std::string& path, uint32_t baud, Parity parity, uint8_t data_bits,
            StopBits stop_bits, FlowControl flow, const OpenWait& wait = {});
  // Closes the port if it is open; never raises. The device keeps the settings we gave it.
  virtual void Close();
  // Closes (through the virtual Close) and gives the device back the settings it had before
  // Open, for a port that turned out not to be ours: whatever else uses it finds it as it was.
  void CloseRestoring();
  bool IsOpen() const { return m_hComm != kInvalidHandle; }

  // True with *read_count set when the read completed; false when nothing is there yet
  // (EAGAIN). A count of 0 on a completed read is the end of the line.
  bool Read(void* buffer, int count, int* read_count);
  // True with *written set (possibly short) when the port took bytes; false when it can take
  // none now (EAGAIN).
  bool Write(const void* bytes, int count, int* written);
  // Waits for the port to be readable (and writable when `want_write`) or for `wake_fd` (-1:
  // none) to be readable, at most `timeout_ms` (-1: without limit).
  PortEvents WaitEvent(bool want_write, int wake_fd, int timeout_ms);
  // The line errors since the previous call (bits of line_errors.h); none where the driver
  // keeps no counters.
  bool ClearError(uint32_t* errors);
  // Drops what the driver holds of the input.
  bool Purge();
  // The kernel's queues have fixed sizes; kept for the link's sake.
  bool Setup(int input_queue, int output_queue);
  // Time-out profiles are kept as data: the reads they govern are timed by the receive buffer.
  bool SetTimeouts(const Timeouts& timeouts);
  bool GetTimeouts(Timeouts* timeouts);

  AssertionSink assertion_sink;  // set by the owner; empty: reports go nowhere
  // Where the trace of failed system calls goes (what failed, with its errno), as information
  // for --verbose; null: nowhere. Set by the owner.
  Diagnostics* diag = nullptr;

 protected:
  // Reports `expression` when `ok` is false, naming the file and line of the check (the
  // builtins stand in for std::source_location, which clang's library support lacks here).
  void Check(bool ok, const char* expression, const char* file = __builtin_FILE(),
             int line = __builtin_LINE()) const;

  int m_hComm = kInvalidHandle;

 private:
  [[noreturn]] void Fail(const char* message, int error) const;
  // `format` names the call that failed and holds one %d for `value`.
  void Trace(const char* format, long value) const;

  Timeouts m_timeouts;
  termios m_saved{};              // the device's settings before Open
  bool m_hasSaved = false;        // m_saved holds them; cleared by Close
  bool m_restoreOnClose = false;  // set by CloseRestoring for the Close it makes
  LineCounters m_counters;        // the driver's counts at the previous ClearError
  bool m_hasCounters = false;     // the driver keeps line-error counters
};

// Fills `tio`, as read from a port, with raw mode and the line settings. Fields a setting does
// not name stay as read; a value out of range is reported as "FALSE" to `sink` and leaves its
// fields alone. Raises SerialException (EINVAL) for a baud rate termios cannot express.
void ApplyLineSettings(termios& tio, const LineSettings& settings, const AssertionSink& sink);

// Opens a device and takes its advisory lock, as every open of a port does. Returns the
// descriptor, or -1 with errno set (EACCES when another program holds the lock or the tty is in
// exclusive mode). While `wait` allows, an open that the device refuses for now (EBUSY, EAGAIN,
// EIO) is tried again every 50 ms; the lock is never waited for.
int OpenLocked(const std::string& path, const OpenWait& wait = {});

}  // namespace quorvex
