// SPDX-License-Identifier: GPL-3.0-or-later
#include "serial/serial_port.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "support/emulator.h"
#include "support/pty_pair.h"
#include "support/recording_diagnostics.h"
#include "support/temp_dir.h"

namespace quorvex {

namespace {

using ::testing::ElementsAre;
using ::testing::MatchesRegex;

struct AssertionRecorder {
  std::vector<std::string> texts;
  AssertionSink Sink() {
    return [this](const std::string& text) { texts.push_back(text); };
  }
};

termios SlaveState(const PtyPair& pty) {
  termios tio{};
  tcgetattr(pty.slave, &tio);
  return tio;
}

// The error a call raised, or 0 when it raised nothing.
uint32_t RaisedError(const std::function<void()>& call) {
  try {
    call();
  } catch (const SerialException& e) {
    return e.error;
  }
  return 0;
}

TEST(SerialPort, OpensRawAtTheAskedRateAndCloseLetsOthersOpen) {
  PtyPair pty;
  CSerialPort port;
  ASSERT_TRUE(port.Open(pty.path, 115200, Parity::None, 8, StopBits::One, FlowControl::None));
  EXPECT_TRUE(port.IsOpen());

  const termios tio = SlaveState(pty);
  EXPECT_EQ(cfgetospeed(&tio), speed_t(B115200));
  EXPECT_EQ(cfgetispeed(&tio), speed_t(B115200));
  EXPECT_EQ(tio.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
  EXPECT_EQ(tio.c_iflag & (ICRNL | INLCR | IGNCR | ISTRIP | IXON | IXOFF), 0u);
  EXPECT_EQ(tio.c_oflag & OPOST, 0u);
  EXPECT_EQ(tio.c_cflag & (CLOCAL | CREAD), tcflag_t(CLOCAL | CREAD));
  EXPECT_EQ(tio.c_cflag & (CRTSCTS | CSTOPB | PARENB), 0u);

  CSerialPort other;
  EXPECT_EQ(RaisedError([&] {
              other.Open(pty.path, 115200, Parity::None, 8, StopBits::One, FlowControl::None);
            }),
            uint32_t(EACCES))
      << "a port held elsewhere is refused like an access-denied open";
  EXPECT_FALSE(other.IsOpen());

  port.Close();
  EXPECT_FALSE(port.IsOpen());
  port.Close();  // a second close does nothing
  EXPECT_TRUE(other.Open(pty.path, 9600, Parity::None, 8, StopBits::One, FlowControl::None));
}

// A program's terminal settings: 9600 baud, line editing with echo, CR to LF on input, output
// post-processing; everything a probe at 115200 raw would change.
termios CookedAt9600(const PtyPair& pty) {
  termios tio = SlaveState(pty);
  tio.c_lflag |= ICANON | ECHO | ECHOE | ISIG | IEXTEN;
  tio.c_iflag |= ICRNL | IXON;
  tio.c_oflag |= OPOST | ONLCR;
  cfsetispeed(&tio, B9600);
  cfsetospeed(&tio, B9600);
  tcsetattr(pty.slave, TCSANOW, &tio);
  return SlaveState(pty);
}

bool SameTermios(const termios& a, const termios& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

TEST(SerialPort, AFailedProbeGivesTheDeviceItsSettingsBack) {
  PtyPair pty;
  const termios before = CookedAt9600(pty);
  CSerialPort port;
  ASSERT_TRUE(port.Open(pty.path, 115200, Parity::None, 8, StopBits::One, FlowControl::None));
  const termios probing = SlaveState(pty);
  EXPECT_EQ(cfgetospeed(&probing), speed_t(B115200));
  EXPECT_EQ(probing.c_lflag & (ICANON | ECHO), 0u);
  int written = 0;
  ASSERT_TRUE(port.Write("\r", 1, &written));
  EXPECT_EQ(pty.Receive(1, 2000), "\r");
  EXPECT_FALSE(port.WaitEvent(false, -1, 100).readable) << "nothing answers";
  port.CloseRestoring();
  EXPECT_FALSE(port.IsOpen());
  EXPECT_TRUE(SameTermios(SlaveState(pty), before));

  ASSERT_TRUE(port.Open(pty.path, 115200, Parity::None, 8, StopBits::One, FlowControl::None));
  port.Close();
  EXPECT_TRUE(SameTermios(SlaveState(pty), probing))
      << "a plain close leaves the device as we set it, for the device we connected";
  port.CloseRestoring();  // on a closed port: nothing
  EXPECT_TRUE(SameTermios(SlaveState(pty), probing));
}

// A pty whose slave refuses to open (EIO) until the test unlocks it, as a device that is still
// coming up refuses: the way to let a test decide when the device is ready.
struct LockedPty {
  int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  std::string path;
  LockedPty() {
    if (master < 0 || grantpt(master) != 0) std::abort();
    path = ptsname(master);
  }
  ~LockedPty() { close(master); }
  void Unlock() const { unlockpt(master); }
};

TEST(OpenLocked, WaitsForADeviceThatIsComingUp) {
  {
    LockedPty pty;
    EXPECT_EQ(OpenLocked(pty.path), -1);
    EXPECT_EQ(errno, EIO) << "without a wait, one try";
  }
  {
    LockedPty pty;
    std::thread ready([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      pty.Unlock();
    });
    const int fd = OpenLocked(pty.path, {10000, -1});
    ready.join();
    EXPECT_GE(fd, 0) << std::strerror(errno);
    if (fd >= 0) close(fd);
  }
  {
    LockedPty pty;
    EXPECT_EQ(OpenLocked(pty.path, {200, -1}), -1);
    EXPECT_EQ(errno, EIO) << "the device's own error once the wait is over";
  }
  {
    LockedPty pty;
    const int cancel = eventfd(0, EFD_CLOEXEC);
    std::thread stop([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      const uint64_t one = 1;
      [[maybe_unused]] const ssize_t n = write(cancel, &one, sizeof one);
    });
    EXPECT_EQ(OpenLocked(pty.path, {60000, cancel}), -1);
    EXPECT_EQ(errno, ECANCELED);
    stop.join();
    close(cancel);
  }
  {
    // On the clock it is given: a minute's wait passes with no real waiting.
    struct SkippingClock final : Clock {
      uint32_t now = 0xffffffffu - 1000;  // across the wrap
      uint32_t Ticks() override { return now; }
      void Sleep(uint32_t ms) override { now += ms; }
      int64_t Micros() override { return int64_t{now} * 1000; }
      void WaitUntil(Wakeup&, int64_t) override {}
      int Poll(pollfd* fds, nfds_t count, int timeout_ms) override {
        now += static_cast<uint32_t>(timeout_ms);
        return poll(fds, count, 0);
      }
    } clock;
    LockedPty pty;
    EXPECT_EQ(OpenLocked(pty.path, {60000, -1, &clock}), -1);
    EXPECT_EQ(errno, EIO);
    EXPECT_EQ(clock.now, 0xffffffffu - 1000 + 60000) << "the wait was not the clock's";
  }
  TempDir dir;
  EXPECT_EQ(OpenLocked(dir.File("missing"), {60000, -1}), -1);
  EXPECT_EQ(errno, ENOENT) << "a missing device is not waited for";
}

TEST(SerialPort, OpenFailuresRaiseTheSystemsError) {
  TempDir dir;
  std::ofstream(dir.File("plain")) << "not a port";
  PtyPair pty;
  struct Case {
    std::string path;
    uint32_t baud;
    uint32_t error;
    bool stays_open;    // the device opened and a later step failed: the caller closes it
    std::string trace;  // what the trace says of the failed call; empty: none is traced
  } cases[] = {
      {dir.File("missing"), 115200, ENOENT, false,
       "CSerialPort::Open, Failed to open the comms port, Error:" + std::to_string(ENOENT)},
      {dir.File("plain"), 115200, ENOTTY, true,
       "CSerialPort::Open, Failed in call to TIOCEXCL, Error:" + std::to_string(ENOTTY)},
      {pty.path, 123456, EINVAL, true, ""},  // no termios code for this rate
  };
  for (const Case& c : cases) {
    CSerialPort port;
    RecordingDiagnostics trace;
    port.diag = &trace;
    EXPECT_EQ(RaisedError([&] {
                port.Open(c.path, c.baud, Parity::None, 8, StopBits::One, FlowControl::None);
              }),
              c.error)
        << c.path;
    EXPECT_EQ(port.IsOpen(), c.stays_open) << c.path;
    EXPECT_EQ(trace.Lines(),
              c.trace.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.trace})
        << c.path;
  }
}

TEST(SerialPort, FlowControlSettings) {
  PtyPair pty;
  struct Case {
    FlowControl flow;
    bool rts_cts;
    bool xon_xoff;
  } cases[] = {
      // XON/XOFF first, so that None is seen to clear it again.
      {FlowControl::XonXoff, false, true}, {FlowControl::None, false, false},
      {FlowControl::CtsRts, true, false},  {FlowControl::CtsDtr, true, false},
      {FlowControl::DsrRts, true, false},  {FlowControl::DsrDtr, true, false},
      {FlowControl::XonXoff, false, true},
  };
  CSerialPort port;
  for (const Case& c : cases) {
    ASSERT_TRUE(port.Open(pty.path, 115200, Parity::None, 8, StopBits::One, c.flow));
    const termios tio = SlaveState(pty);
    const int flow = static_cast<int>(c.flow);
    EXPECT_EQ((tio.c_cflag & CRTSCTS) != 0, c.rts_cts) << flow;
    EXPECT_EQ((tio.c_iflag & IXON) != 0, c.xon_xoff) << flow;
    EXPECT_EQ((tio.c_iflag & IXOFF) != 0, c.xon_xoff) << flow;
    if (c.xon_xoff) {
      EXPECT_EQ(tio.c_cc[VSTART], 0x11);
      EXPECT_EQ(tio.c_cc[VSTOP], 0x13);
    }
  }
}

TEST(SerialPort, ParityOutOfRangeIsReportedAndKeepsThePortsParity) {
  PtyPair pty;
  AssertionRecorder recorder;
  CSerialPort port;
  port.assertion_sink = recorder.Sink();
  // A pseudo-terminal always drops PARENB but keeps PARODD and CMSPAR, which tell Mark apart.
  ASSERT_TRUE(port.Open(pty.path, 115200, Parity::Mark, 8, StopBits::One, FlowControl::None));
  EXPECT_TRUE(recorder.texts.empty());
  ASSERT_TRUE(
      port.Open(pty.path, 115200, static_cast<Parity>(7), 8, StopBits::One, FlowControl::None));
  ASSERT_THAT(recorder.texts,
              ElementsAre(MatchesRegex("Assert: FALSE in serial_port\\.cpp at line [0-9]+")));
  if (UnderEmulator()) GTEST_SKIP() << "QEMU drops CMSPAR on a pty, so the parity kept is not seen";
  EXPECT_EQ(SlaveState(pty).c_cflag & (PARODD | CMSPAR), tcflag_t(PARODD | CMSPAR));
}

// The termios fields of each setting, checked on the record itself: a pseudo-terminal forces
// eight bits without parity, so a device would not show them.
TEST(SerialPort, LineSettingsMapToTermios) {
  const tcflag_t watched = PARENB | PARODD | CMSPAR | CSIZE | CSTOPB | CRTSCTS;
  struct Case {
    LineSettings settings;
    tcflag_t cflag;  // of the watched bits, starting from a record with all of them clear
    bool reported;
  } cases[] = {
      {{9600, Parity::Even, 8, StopBits::One, FlowControl::None}, PARENB | CS8, false},
      {{9600, Parity::Odd, 7, StopBits::Two, FlowControl::None},
       PARENB | PARODD | CS7 | CSTOPB,
       false},
      {{9600, Parity::Mark, 6, StopBits::One, FlowControl::None},
       PARENB | PARODD | CMSPAR | CS6,
       false},
      {{9600, Parity::Space, 5, StopBits::OnePointFive, FlowControl::CtsRts},
       PARENB | CMSPAR | CS5 | CRTSCTS,
       false},
      {{9600, Parity::None, 8, StopBits::One, FlowControl::None}, CS8, false},
      // Out of range: the field stays as read (all clear here) and "FALSE" is reported.
      {{9600, static_cast<Parity>(5), 8, StopBits::One, FlowControl::None}, CS8, true},
      {{9600, Parity::None, 9, StopBits::One, FlowControl::None}, CS5, true},
      {{9600, Parity::None, 4, StopBits::One, FlowControl::None}, CS5, true},
      {{9600, Parity::None, 8, static_cast<StopBits>(3), FlowControl::None}, CS8, true},
  };
  for (const Case& c : cases) {
    AssertionRecorder recorder;
    termios tio{};
    ApplyLineSettings(tio, c.settings, recorder.Sink());
    EXPECT_EQ(tio.c_cflag & watched, c.cflag)
        << int(c.settings.parity) << " " << int(c.settings.data_bits) << " "
        << int(c.settings.stop_bits);
    EXPECT_EQ(recorder.texts.size(), c.reported ? 1u : 0u);
  }

  // A flow value out of range changes no flow field, whatever the port had.
  AssertionRecorder recorder;
  termios tio{};
  tio.c_iflag = IXON;
  tio.c_cflag = CRTSCTS;
  ApplyLineSettings(tio, {9600, Parity::None, 8, StopBits::One, static_cast<FlowControl>(6)},
                    recorder.Sink());
  EXPECT_EQ(tio.c_iflag & (IXON | IXOFF), tcflag_t(IXON));
  EXPECT_EQ(tio.c_cflag & CRTSCTS, tcflag_t(CRTSCTS));
  EXPECT_EQ(recorder.texts.size(), 1u);
}

TEST(SerialPort, WrappersOnAClosedPortReportAndRaise) {
  AssertionRecorder recorder;
  CSerialPort port;
  port.assertion_sink = recorder.Sink();
  char buffer[4];
  int count = 0;
  uint32_t errors = 0;
  Timeouts timeouts;
  const std::pair<const char*, std::function<void()>> calls[] = {
      {"Read", [&] { port.Read(buffer, 4, &count); }},
      {"Write", [&] { port.Write("ab", 2, &count); }},
      {"WaitEvent", [&] { port.WaitEvent(false, -1, 0); }},
      {"ClearError", [&] { port.ClearError(&errors); }},
      {"Purge", [&] { port.Purge(); }},
      {"Setup", [&] { port.Setup(65000, 65000); }},
      {"SetTimeouts", [&] { port.SetTimeouts(kCharTimeouts); }},
      {"GetTimeouts", [&] { port.GetTimeouts(&timeouts); }},
  };
  for (const auto& [name, call] : calls) {
    recorder.texts.clear();
    EXPECT_EQ(RaisedError(call), uint32_t(EBADF)) << name;
    EXPECT_THAT(
        recorder.texts,
        ElementsAre(MatchesRegex("Assert: IsOpen\\(\\) in serial_port\\.cpp at line [0-9]+")))
        << name;
  }
}

TEST(SerialPort, ReadsWaitsAndWritesOnAnOpenPort) {
  PtyPair pty;
  CSerialPort port;
  ASSERT_TRUE(port.Open(pty.path, 115200, Parity::None, 8, StopBits::One, FlowControl::None));
  char buffer[16];
  int count = -1;
  EXPECT_FALSE(port.Read(buffer, sizeof buffer, &count)) << "nothing there yet: pending";

  PortEvents events = port.WaitEvent(false, -1, 20);
  EXPECT_FALSE(events.readable || events.hangup || events.woken) << "a quiet line times out";

  const int wake = eventfd(0, EFD_CLOEXEC);
  const uint64_t one = 1;
  ASSERT_EQ(write(wake, &one, sizeof one), ssize_t(sizeof one));
  events = port.WaitEvent(false, wake, 1000);
  EXPECT_TRUE(events.woken);
  EXPECT_FALSE(events.readable);
  close(wake);

  ASSERT_TRUE(pty.Send("ab"));
  events = port.WaitEvent(false, -1, 1000);
  EXPECT_TRUE(events.readable);
  ASSERT_TRUE(port.Read(buffer, sizeof buffer, &count));
  EXPECT_EQ(std::string(buffer, count), "ab");

  EXPECT_TRUE(port.WaitEvent(true, -1, 1000).writable);
  ASSERT_TRUE(port.Write("xyz", 3, &count));
  EXPECT_EQ(count, 3);
  EXPECT_EQ(pty.Receive(3, 1000), "xyz");

  uint32_t errors = 99;
  EXPECT_TRUE(port.ClearError(&errors));
  EXPECT_EQ(errors, 0u) << "a pseudo-terminal keeps no counters: no errors";
  EXPECT_TRUE(port.Purge());

  Timeouts timeouts;
  ASSERT_TRUE(port.GetTimeouts(&timeouts));
  EXPECT_EQ(timeouts, Timeouts{}) << "a fresh open has no profile";
  ASSERT_TRUE(port.SetTimeouts(kBlockTimeouts));
  ASSERT_TRUE(port.GetTimeouts(&timeouts));
  EXPECT_EQ(timeouts, kBlockTimeouts);
}

TEST(SerialPort, LineErrorBitsFollowTheCountersThatMoved) {
  struct Case {
    LineCounters after;
    uint32_t bits;
  } cases[] = {
      {{0, 0, 0, 0, 0}, 0},
      {{1, 0, 0, 0, 0}, kErrorFrame},
      {{0, 2, 0, 0, 0}, kErrorOverrun},
      {{0, 0, 1, 0, 0}, kErrorRxParity},
      {{0, 0, 0, 1, 0}, kErrorBreak},
      {{0, 0, 0, 0, 1}, kErrorRxOver},
      {{3, 0, 1, 0, 0}, kErrorFrame | kErrorRxParity},
  };
  for (const Case& c : cases) EXPECT_EQ(LineErrorBits({}, c.after), c.bits);
  EXPECT_EQ(kLineErrorMask & (kErrorBreak | kErrorRxOver), 0u)
      << "a break or a full driver buffer is no line error";
}

TEST(SerialException, CarriesTheSystemsMessage) {
  char text[64];
  uint32_t help = 7;
  SerialException missing(ENOENT);
  ASSERT_TRUE(missing.FormatErrorText(text, sizeof text, &help));
  EXPECT_STREQ(text, "No such file or directory");
  EXPECT_EQ(help, 0u);
  EXPECT_STREQ(missing.what(), "No such file or directory");

  ASSERT_TRUE(missing.FormatErrorText(text, 5));
  EXPECT_STREQ(text, "No s") << "at most capacity - 1 characters";

  SerialException unknown(99999);
  EXPECT_FALSE(unknown.FormatErrorText(text, sizeof text));
  EXPECT_STREQ(text, "");

  errno = EBUSY;
  EXPECT_EQ(RaisedError([] { ThrowSerialException(0); }), uint32_t(EBUSY))
      << "0 stands for the thread's errno";
  EXPECT_EQ(RaisedError([] { ThrowSerialException(EIO); }), uint32_t(EIO));
}

}  // namespace

}  // namespace quorvex
