// SPDX-License-Identifier: GPL-3.0-or-later
// The serial port over POSIX termios and the Linux tty ioctls. Everything that knows about
// termios, flock, poll on a port and the driver's counters is in this file, so that the link
// above it reads as the same operations on any system.

#include "serial/serial_port.h"

#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <iterator>
#include <string_view>

namespace quorvex {

namespace {

struct BaudCode {
  uint32_t baud;
  speed_t code;
};

constexpr BaudCode kBaudCodes[] = {
    {50, B50},           {75, B75},           {110, B110},         {134, B134},
    {150, B150},         {200, B200},         {300, B300},         {600, B600},
    {1200, B1200},       {1800, B1800},       {2400, B2400},       {4800, B4800},
    {9600, B9600},       {19200, B19200},     {38400, B38400},     {57600, B57600},
    {115200, B115200},   {230400, B230400},   {460800, B460800},   {500000, B500000},
    {576000, B576000},   {921600, B921600},   {1000000, B1000000}, {1152000, B1152000},
    {1500000, B1500000}, {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000},
    {3500000, B3500000}, {4000000, B4000000},
};

bool BaudToSpeed(uint32_t baud, speed_t* speed) {
  for (const BaudCode& entry : kBaudCodes) {
    if (entry.baud == baud) {
      *speed = entry.code;
      return true;
    }
  }
  return false;
}

void ReportFalse(const AssertionSink& sink, const char* file = __builtin_FILE(),
                 int line = __builtin_LINE()) {
  ReportAssertion(sink, "FALSE", file, line);
}

template <typename Call>
int RetryOnInterrupt(Call call) {
  int result;
  do {
    result = call();
  } while (result < 0 && errno == EINTR);
  return result;
}

bool ReadCounters(int fd, LineCounters* counters) {
  serial_icounter_struct icount{};
  if (ioctl(fd, TIOCGICOUNT, &icount) != 0) return false;
  *counters = {icount.frame, icount.overrun, icount.parity, icount.brk, icount.buf_overrun};
  return true;
}

}  // namespace

void ApplyLineSettings(termios& tio, const LineSettings& settings, const AssertionSink& sink) {
  speed_t speed;
  if (!BaudToSpeed(settings.baud, &speed)) ThrowSerialException(EINVAL);

  // Raw bytes both ways: no line editing, echo, signals, translation or stripping. The software
  // handshake bits are the flow setting's business below.
  tio.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXANY | IMAXBEL);
  tio.c_oflag &= ~OPOST;
  tio.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  tio.c_cflag |= CLOCAL | CREAD;
  tio.c_cc[VMIN] = 1;
  tio.c_cc[VTIME] = 0;
  cfsetispeed(&tio, speed);
  cfsetospeed(&tio, speed);

  const tcflag_t parity_bits = PARENB | PARODD | CMSPAR;
  switch (settings.parity) {
    case Parity::Even:
      tio.c_cflag = (tio.c_cflag & ~parity_bits) | PARENB;
      break;
    case Parity::Mark:
      tio.c_cflag = (tio.c_cflag & ~parity_bits) | PARENB | CMSPAR | PARODD;
      break;
    case Parity::None:
      tio.c_cflag &= ~parity_bits;
      break;
    case Parity::Odd:
      tio.c_cflag = (tio.c_cflag & ~parity_bits) | PARENB | PARODD;
      break;
    case Parity::Space:
      tio.c_cflag = (tio.c_cflag & ~parity_bits) | PARENB | CMSPAR;
      break;
    default:
      ReportFalse(sink);
  }

  constexpr tcflag_t kSizes[] = {CS5, CS6, CS7, CS8};
  if (settings.data_bits >= 5 && settings.data_bits <= 8) {
    tio.c_cflag = (tio.c_cflag & ~CSIZE) | kSizes[settings.data_bits - 5];
  } else {
    ReportFalse(sink);
  }

  switch (settings.stop_bits) {
    // termios has no one and a half stop bits: the line sends one.
    case StopBits::One:
    case StopBits::OnePointFive:
      tio.c_cflag &= ~CSTOPB;
      break;
    case StopBits::Two:
      tio.c_cflag |= CSTOPB;
      break;
    default:
      ReportFalse(sink);
  }

  // termios knows one hardware handshake, RTS/CTS, and no DTR/DSR one. Every hardware setting
  // therefore uses RTS/CTS: the CTS side of CtsDtr and the RTS side of DsrRts are kept as asked,
  // and the DTR/DSR sides are carried by RTS and CTS instead.
  const tcflag_t software_bits = IXON | IXOFF;
  switch (settings.flow) {
    case FlowControl::None:
      tio.c_cflag &= ~CRTSCTS;
      tio.c_iflag &= ~software_bits;
      break;
    case FlowControl::CtsRts:
    case FlowControl::CtsDtr:
    case FlowControl::DsrRts:
    case FlowControl::DsrDtr:
      tio.c_cflag |= CRTSCTS;
      tio.c_iflag &= ~software_bits;
      break;
    case FlowControl::XonXoff:
      tio.c_cflag &= ~CRTSCTS;
      tio.c_iflag |= software_bits;
      tio.c_cc[VSTART] = 0x11;
      tio.c_cc[VSTOP] = 0x13;
      break;
    default:
      ReportFalse(sink);
  }
}

namespace {

bool RefusedForNow(int error) {
  return error == EBUSY || error == EAGAIN || error == EIO;
}

// Sleeps `ms` unless `cancel_fd` becomes readable first; false when it did.
bool WaitUnlessCancelled(Clock& clock, int cancel_fd, int ms) {
  pollfd fd{cancel_fd, POLLIN, 0};
  return clock.Poll(&fd, cancel_fd >= 0 ? 1 : 0, ms) <= 0;
}

}  // namespace

int OpenLocked(const std::string& path, const OpenWait& wait) {
  constexpr int kRetryMs = 50;
  SteadyClock steady;
  Clock& clock = wait.clock ? *wait.clock : steady;
  const uint32_t start = clock.Ticks();
  int fd;
  while ((fd = RetryOnInterrupt([&] {
            return open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
          })) < 0) {
    const int error = errno;
    const int64_t left = int64_t{wait.wait_ms} - static_cast<uint32_t>(clock.Ticks() - start);
    if (!RefusedForNow(error) || left <= 0) {
      // EBUSY: another program holds the tty in exclusive mode.
      errno = error == EBUSY ? EACCES : error;
      return -1;
    }
    if (!WaitUnlessCancelled(clock, wait.cancel_fd,
                             static_cast<int>(std::min<int64_t>(left, kRetryMs)))) {
      errno = ECANCELED;
      return -1;
    }
  }
  if (RetryOnInterrupt([&] { return flock(fd, LOCK_EX | LOCK_NB); }) != 0) {
    const int error = errno == EWOULDBLOCK ? EACCES : errno;
    close(fd);
    errno = error;
    return -1;
  }
  return fd;
}

CSerialPort::~CSerialPort() {
  CSerialPort::Close();
}

void CSerialPort::Check(bool ok, const char* expression, const char* file, int line) const {
  if (!ok) ReportAssertion(assertion_sink, expression, file, line);
}

void CSerialPort::Trace(const char* format, long value) const {
  if (!diag) return;
  char text[256];
  std::snprintf(text, sizeof text, format, static_cast<int>(value));
  std::string_view line = text;
  while (line.ends_with('\n')) line.remove_suffix(1);
  diag->Report(DiagLevel::kInfo, line);
}

void CSerialPort::Fail(const char* message, int error) const {
  Trace(message, error);
  ThrowSerialException(static_cast<uint32_t>(error));
}

bool CSerialPort::Open(const std::string& path, uint32_t baud, Parity parity, uint8_t data_bits,
                       StopBits stop_bits, FlowControl flow, const OpenWait& wait) {
  Close();
  const int fd = OpenLocked(path, wait);
  if (fd < 0) Fail("CSerialPort::Open, Failed to open the comms port, Error:%d\n", errno);
  m_hComm = fd;
  m_timeouts = {};
  // Keeps out other opens (root excepted) for as long as we hold the port.
  if (ioctl(m_hComm, TIOCEXCL) != 0)
    Fail("CSerialPort::Open, Failed in call to TIOCEXCL, Error:%d\n", errno);

  termios tio{};
  if (RetryOnInterrupt([&] { return tcgetattr(m_hComm, &tio); }) != 0) {
    Fail("CSerialPort::GetState, Failed in call to tcgetattr, Error:%d\n", errno);
  }
  m_saved = tio;
  m_hasSaved = true;
  ApplyLineSettings(tio, {baud, parity, data_bits, stop_bits, flow}, assertion_sink);
  if (RetryOnInterrupt([&] { return tcsetattr(m_hComm, TCSANOW, &tio); }) != 0) {
    Fail("CSerialPort::SetState, Failed in call to tcsetattr, Error:%d\n", errno);
  }
  // tcsetattr succeeds when any part of the request took, so look at what the driver kept.
  // Pseudo-terminals always keep eight bits without parity; what matters on every device is that
  // the line is raw and runs at the rate asked.
  termios accepted{};
  if (RetryOnInterrupt([&] { return tcgetattr(m_hComm, &accepted); }) != 0) {
    Fail("CSerialPort::SetState, Failed in call to tcgetattr, Error:%d\n", errno);
  }
  if (cfgetospeed(&accepted) != cfgetospeed(&tio) || (accepted.c_lflag & (ICANON | ECHO)) != 0) {
    Fail("CSerialPort::SetState, The driver refused the settings, Error:%d\n", EINVAL);
  }
  m_hasCounters = ReadCounters(m_hComm, &m_counters);
  return true;
}

void CSerialPort::CloseRestoring() {
  m_restoreOnClose = true;
  Close();
}

void CSerialPort::Close() {
  const bool restore = m_restoreOnClose && m_hasSaved;
  m_restoreOnClose = false;
  m_hasSaved = false;
  if (m_hComm == kInvalidHandle) return;
  // At once, not after the output drained: a line that takes nothing must not hold up the close.
  if (restore) RetryOnInterrupt([&] { return tcsetattr(m_hComm, TCSANOW, &m_saved); });
  // The exclusive flag belongs to the tty, not to our descriptor: clear it for whoever still
  // holds the device (a relay holding the other side of a pty).
  ioctl(m_hComm, TIOCNXCL);
  const int result = close(m_hComm);  // never retried: the descriptor is gone either way
  const int error = errno;
  m_hComm = kInvalidHandle;
  if (result != 0)
    Trace("CSerialPort::Close, Failed to close up the comms port, Error:%d\n", error);
}

bool CSerialPort::Read(void* buffer, int count, int* read_count) {
  Check(IsOpen(), "IsOpen()");
  const ssize_t n =
      RetryOnInterrupt([&] { return static_cast<int>(read(m_hComm, buffer, count)); });
  if (n < 0) {
    if (errno == EAGAIN) return false;
    Fail("CSerialPort::Read, Failed in call to read, Error:%d\n", errno);
  }
  if (read_count != nullptr) *read_count = static_cast<int>(n);
  return true;
}

bool CSerialPort::Write(const void* bytes, int count, int* written) {
  Check(IsOpen(), "IsOpen()");
  const ssize_t n =
      RetryOnInterrupt([&] { return static_cast<int>(write(m_hComm, bytes, count)); });
  if (n < 0) {
    if (errno == EAGAIN) return false;
    Fail("CSerialPort::Write, Failed in call to write, Error:%d\n", errno);
  }
  if (written != nullptr) *written = static_cast<int>(n);
  return true;
}

PortEvents CSerialPort::WaitEvent(bool want_write, int wake_fd, int timeout_ms) {
  Check(IsOpen(), "IsOpen()");
  // poll would skip a closed port's -1 and wait on the wake-up alone.
  if (!IsOpen()) Fail("CSerialPort::WaitEvent, Failed in call to poll, Error:%d\n", EBADF);
  pollfd fds[2] = {{m_hComm, static_cast<short>(POLLIN | (want_write ? POLLOUT : 0)), 0},
                   {wake_fd, POLLIN, 0}};
  PortEvents events;
  if (poll(fds, 2, timeout_ms) < 0) {
    if (errno == EINTR) return events;
    Fail("CSerialPort::WaitEvent, Failed in call to poll, Error:%d\n", errno);
  }
  if (fds[0].revents & POLLNVAL)
    Fail("CSerialPort::WaitEvent, Failed in call to poll, Error:%d\n", EBADF);
  events.readable = (fds[0].revents & POLLIN) != 0;
  events.writable = (fds[0].revents & POLLOUT) != 0;
  events.hangup = (fds[0].revents & (POLLHUP | POLLERR)) != 0;
  events.woken = (fds[1].revents & POLLIN) != 0;
  return events;
}

bool CSerialPort::ClearError(uint32_t* errors) {
  Check(IsOpen(), "IsOpen()");
  uint32_t bits = 0;
  if (!IsOpen()) Fail("CSerialPort::ClearError, Failed in call to TIOCGICOUNT, Error:%d\n", EBADF);
  if (m_hasCounters) {
    LineCounters now;
    if (!ReadCounters(m_hComm, &now)) {
      Fail("CSerialPort::ClearError, Failed in call to TIOCGICOUNT, Error:%d\n", errno);
    }
    bits = LineErrorBits(m_counters, now);
    m_counters = now;
  }
  if (errors != nullptr) *errors = bits;
  return true;
}

bool CSerialPort::Purge() {
  Check(IsOpen(), "IsOpen()");
  if (RetryOnInterrupt([&] { return tcflush(m_hComm, TCIFLUSH); }) != 0) {
    Fail("CSerialPort::Purge, Failed in call to tcflush, Error:%d\n", errno);
  }
  return true;
}

bool CSerialPort::Setup(int /*input_queue*/, int /*output_queue*/) {
  Check(IsOpen(), "IsOpen()");
  if (!IsOpen()) Fail("CSerialPort::Setup, Failed in call to Setup, Error:%d\n", EBADF);
  return true;
}

bool CSerialPort::SetTimeouts(const Timeouts& timeouts) {
  Check(IsOpen(), "IsOpen()");
  if (!IsOpen()) Fail("CSerialPort::SetTimeouts, Failed in call to SetTimeouts, Error:%d\n", EBADF);
  m_timeouts = timeouts;
  return true;
}

bool CSerialPort::GetTimeouts(Timeouts* timeouts) {
  Check(IsOpen(), "IsOpen()");
  if (!IsOpen()) Fail("CSerialPort::GetTimeouts, Failed in call to GetTimeouts, Error:%d\n", EBADF);
  *timeouts = m_timeouts;
  return true;
}

}  // namespace quorvex
