// SPDX-License-Identifier: GPL-3.0-or-later
#include "serial/my_serial.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "devices/console_recognition.h"
#include "support/pty_pair.h"
#include "support/recording_tone.h"

namespace quorvex {

namespace {

using ::testing::ElementsAre;
using ::testing::MatchesRegex;
using Clock = std::chrono::steady_clock;

// What the link asks the controller's poll to wait on now.
std::vector<pollfd> WaitsOf(const MySerial& serial) {
  std::vector<pollfd> waits;
  serial.AddWaits(waits);
  return waits;
}

long MsSince(Clock::time_point t0) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0).count();
}

// Polls `done` until it holds or `limit_ms` passed (for real waits on another thread).
template <typename Done>
bool WaitUntil(Done done, int limit_ms = 2000) {
  const auto t0 = Clock::now();
  while (!done()) {
    if (MsSince(t0) > limit_ms) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// The threads of this process, by their names.
std::vector<std::string> ThreadNames() {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream comm(entry.path() / "comm");
    std::string name;
    std::getline(comm, name);
    names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string Pattern(size_t n) {
  std::string bytes(n, '\0');
  for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<char>(i * 7 + i / 251);
  return bytes;
}

struct MySerialTest : ::testing::Test {
  PtyPair pty;
  RecordingTone tone;
  MySerial serial{tone};

  bool OpenPhoneLink() {
    return serial.OpenLink(pty.path, 115200, Parity::None, 8, StopBits::One, FlowControl::None);
  }
  // Lets the link send what it queued, as the controller's poll would.
  void SendQueued() {
    for (;;) {
      const std::vector<pollfd> waits = WaitsOf(serial);
      if (waits.empty() || !(waits[0].events & POLLOUT)) return;
      serial.Pull(100);
    }
  }
  std::string ReadAll(size_t n, int timeout_ms = 1000) {
    std::string got;
    while (got.size() < n) {
      const int byte = serial.rx.ReadChar(timeout_ms);
      if (byte < 0) break;
      got.push_back(static_cast<char>(byte));
    }
    return got;
  }
};

TEST_F(MySerialTest, AnOpenLinkIsAPortToPollWithoutAThreadOfItsOwn) {
  const std::vector<std::string> threads_before = ThreadNames();
  EXPECT_TRUE(serial.Connections().empty());
  EXPECT_TRUE(WaitsOf(serial).empty());
  ASSERT_TRUE(OpenPhoneLink());
  EXPECT_TRUE(serial.IsOpen());
  EXPECT_EQ(serial.applied_timeouts, kCharTimeouts);
  EXPECT_EQ(serial.port_path, pty.path);
  EXPECT_EQ(serial.settings.baud, 115200u);
  EXPECT_EQ(ThreadNames(), threads_before);
  EXPECT_EQ(serial.Connections(), std::vector<ConnectionId>{0});
  EXPECT_EQ(serial.Label(0), pty.path);
  EXPECT_EQ(serial.NextDeadlineUs(), kNoDeadline);
  std::vector<pollfd> waits = WaitsOf(serial);
  ASSERT_EQ(waits.size(), 1u);
  EXPECT_EQ(waits[0].events, POLLIN) << "nothing waits to be sent";

  // Bytes that came are read by Service, after a poll on what AddWaits() named.
  ASSERT_TRUE(pty.Send("hi"));
  pollfd fd = waits[0];
  ASSERT_EQ(poll(&fd, 1, 5000), 1);
  serial.Service({&fd, 1}, 0);
  EXPECT_EQ(serial.Take(0), (std::vector<uint8_t>{'h', 'i'}));
  serial.Service(waits, 0);  // a wake for another descriptor reads nothing
  EXPECT_TRUE(serial.Take(0).empty());

  // Opening again without a close leaves one port open, and it delivers.
  ASSERT_TRUE(OpenPhoneLink());
  EXPECT_EQ(WaitsOf(serial).size(), 1u);
  ASSERT_TRUE(pty.Send("ho"));
  EXPECT_EQ(ReadAll(2), "ho");

  serial.Close();
  EXPECT_FALSE(serial.IsOpen());
  EXPECT_TRUE(WaitsOf(serial).empty());
  EXPECT_TRUE(serial.Connections().empty());
  EXPECT_EQ(serial.applied_timeouts, kBlockTimeouts);
  serial.Close();  // on a closed link: nothing
  EXPECT_FALSE(serial.IsOpen());
  EXPECT_EQ(ThreadNames(), threads_before);
}

TEST_F(MySerialTest, FailedOpenLinkLeavesTheLinkClosed) {
  ASSERT_TRUE(OpenPhoneLink());
  RecordingTone other_tone;
  MySerial other(other_tone);
  struct Case {
    std::string path;
  } cases[] = {{"/nonexistent/port"}, {pty.path} /* held by `serial` */};
  for (const Case& c : cases) {
    EXPECT_FALSE(other.OpenLink(c.path, 115200, Parity::None, 8, StopBits::One, FlowControl::None))
        << c.path;
    EXPECT_FALSE(other.IsOpen()) << c.path;
    EXPECT_TRUE(WaitsOf(other).empty()) << c.path;
    EXPECT_TRUE(other.port_path.empty()) << "settings are recorded only on success";
  }
  EXPECT_EQ(other.rx.ReadChar(700), -1);
}

TEST_F(MySerialTest, CloseDropsUnreadBytes) {
  ASSERT_TRUE(OpenPhoneLink());
  ASSERT_TRUE(pty.Send("abc"));
  ASSERT_TRUE(WaitUntil([&] {
    serial.Pull(10);
    return serial.rx.ReceivedCount() == 3;
  }));
  serial.Close();
  EXPECT_EQ(serial.rx.ReceivedCount(), 0);
  const auto t0 = Clock::now();
  EXPECT_EQ(serial.rx.ReadChar(5000), -1);
  EXPECT_LT(MsSince(t0), 2500) << "a closed link answers at once";
}

TEST_F(MySerialTest, OpenCloseCyclesWithBytesArrivingAtRandomMoments) {
  std::atomic<bool> done{false};
  std::thread phone([&] {
    std::mt19937 random(7);
    const char byte = 'x';
    while (!done.load()) {
      // The far end keeps sending whether or not the link is open; a full line drops bytes.
      pollfd fd{pty.master, POLLOUT, 0};
      if (poll(&fd, 1, 10) > 0) [[maybe_unused]]
        ssize_t n = write(pty.master, &byte, 1);
      std::this_thread::sleep_for(std::chrono::microseconds(random() % 400));
    }
  });
  std::mt19937 random(11);
  for (int cycle = 0; cycle < 500; ++cycle) {
    ASSERT_TRUE(OpenPhoneLink()) << cycle;
    std::this_thread::sleep_for(std::chrono::microseconds(random() % 1500));
    const auto t0 = Clock::now();
    serial.Close();
    ASSERT_LT(MsSince(t0), 1000) << cycle;
    ASSERT_EQ(serial.rx.ReceivedCount(), 0) << cycle;
  }
  done = true;
  phone.join();
}

TEST_F(MySerialTest, ABurstLongerThanOneReadArrivesWholeAndInOrder) {
  ASSERT_TRUE(OpenPhoneLink());
  const std::string burst = Pattern(2500);
  ASSERT_TRUE(pty.Send(burst));
  EXPECT_EQ(ReadAll(2500), burst);
  EXPECT_EQ(serial.rx.ReceivedCount(), 0);
}

TEST_F(MySerialTest, EveryByteValuePassesUnchanged) {
  ASSERT_TRUE(OpenPhoneLink());
  std::string all(256, '\0');
  for (int i = 0; i < 256; ++i) all[i] = static_cast<char>(i);
  ASSERT_TRUE(pty.Send(all));  // CR, LF, XON, XOFF, DEL and 255 included
  EXPECT_EQ(ReadAll(256), all);
  serial.WriteBytes(all.data(), 256);
  SendQueued();
  EXPECT_EQ(pty.Receive(256, 1000), all);
}

TEST_F(MySerialTest, ReadTimings) {
  ASSERT_TRUE(OpenPhoneLink());

  auto t0 = Clock::now();
  EXPECT_EQ(serial.rx.ReadChar(10), -1);
  long waited = MsSince(t0);
  EXPECT_GE(waited, 9);
  EXPECT_LT(waited, 200);

  uint8_t block[2] = {};
  ASSERT_TRUE(pty.Send("A"));
  ASSERT_TRUE(WaitUntil([&] {
    serial.Pull(10);
    return serial.rx.ReceivedCount() == 1;
  }));
  t0 = Clock::now();
  EXPECT_EQ(serial.rx.ReadBlock(block, 2), 1);
  waited = MsSince(t0);
  EXPECT_GE(waited, 595) << "105 ms of gathering, then 500 ms for a first new byte";
  EXPECT_LT(waited, 1500);
  EXPECT_EQ(block[0], 'A');
  EXPECT_EQ(serial.applied_timeouts, kBlockTimeouts);

  std::thread phone([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    pty.Send("BC");
  });
  t0 = Clock::now();
  EXPECT_EQ(serial.rx.ReadBlock(block, 2), 2);
  waited = MsSince(t0);
  phone.join();
  EXPECT_GE(waited, 40);
  EXPECT_LT(waited, 500);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(block), 2), "BC");

  EXPECT_EQ(serial.rx.ReadChar(10), -1);
  EXPECT_EQ(serial.applied_timeouts, kCharTimeouts) << "each read selects its profile";
}

TEST_F(MySerialTest, WritesLeaveWholeAndInCallOrder) {
  ASSERT_TRUE(OpenPhoneLink());
  serial.WriteBytes("stop()", 0);
  EXPECT_EQ(pty.Receive(7, 200), "stop()") << "the text without its terminator";

  const std::string script = Pattern(3399);
  serial.WriteBytes(script.data(), static_cast<int>(script.size()));
  SendQueued();
  EXPECT_EQ(pty.Receive(script.size(), 2000), script);

  // Far more than the line holds, in calls of many sizes, while the far end reads slowly: the
  // calls return at once, the rest waits for the port to take it (AddWaits() asks for POLLOUT),
  // and the bytes still leave in call order.
  std::string sent;
  std::mt19937 random(3);
  const std::string big = Pattern(400000);
  std::thread phone_reader;
  std::string received;
  phone_reader = std::thread([&] {
    while (received.size() < big.size()) {
      const std::string part =
          pty.Receive(std::min<size_t>(997, big.size() - received.size()), 5000);
      if (part.empty()) return;
      received += part;
    }
  });
  size_t at = 0;
  while (at < big.size()) {
    const size_t n = std::min<size_t>(1 + random() % 9000, big.size() - at);
    serial.WriteBytes(big.data() + at, static_cast<int>(n));
    at += n;
  }
  SendQueued();
  phone_reader.join();
  EXPECT_EQ(received.size(), big.size());
  EXPECT_TRUE(received == big) << "bytes out of order or lost";
}

TEST_F(MySerialTest, WriteOnAClosedLinkReportsAndRaises) {
  std::vector<std::string> reports;
  serial.assertion_sink = [&](const std::string& text) { reports.push_back(text); };
  EXPECT_THROW(serial.WriteBytes("x", 1), SerialException);
  EXPECT_THAT(
      reports,
      ElementsAre(MatchesRegex("Assert: IsOpen\\(\\) in serial_port\\.cpp at line [0-9]+")));
}

// The end of the line wakes a waiting read at once, as bytes do: the link is lost, not silent.
TEST_F(MySerialTest, AHangUpWakesTheWaitingReadAndKeepsWhatCameBefore) {
  ASSERT_TRUE(OpenPhoneLink());
  ASSERT_TRUE(pty.Send("ok"));
  EXPECT_EQ(ReadAll(1), "o");
  std::thread far_end([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    pty.CloseMaster();
  });
  EXPECT_EQ(ReadAll(1), "k") << "what came before the hang-up is kept";
  const auto t0 = Clock::now();
  EXPECT_EQ(serial.rx.ReadChar(20000), -1);
  EXPECT_LT(MsSince(t0), 10000) << "the read waited for its time-out, not for the line's end";
  far_end.join();
  EXPECT_TRUE(serial.LinkLost());
  ASSERT_TRUE(serial.Ended(0).has_value());
  EXPECT_TRUE(WaitsOf(serial).empty()) << "an ended line is not polled again";
  EXPECT_TRUE(serial.IsOpen()) << "the port stays open until the link is closed";
  EXPECT_FALSE(serial.Send(0, "x"));
  EXPECT_TRUE(tone.Take().empty());

  serial.Close();  // the hung-up line refuses the flush; the close goes on
  EXPECT_FALSE(serial.IsOpen());
}

// The probe of the search, on a port that is some other program's terminal: 9600 baud, line
// editing with echo. It is opened, answers nothing to a CR, and must be found as it was.
TEST_F(MySerialTest, CloseRestoringGivesAnUnansweredPortItsSettingsBack) {
  termios cooked{};
  tcgetattr(pty.slave, &cooked);
  cooked.c_lflag |= ICANON | ECHO | ECHOE | ISIG | IEXTEN;
  cooked.c_iflag |= ICRNL;
  cooked.c_oflag |= OPOST | ONLCR;
  cfsetispeed(&cooked, B9600);
  cfsetospeed(&cooked, B9600);
  tcsetattr(pty.slave, TCSANOW, &cooked);
  termios before{};
  tcgetattr(pty.slave, &before);

  ASSERT_TRUE(OpenPhoneLink());
  serial.WriteBytes("\r", 1);
  EXPECT_EQ(pty.Receive(1, 2000), "\r");
  EXPECT_EQ(serial.rx.ReadChar(100), -1);
  serial.CloseRestoring();
  EXPECT_FALSE(serial.IsOpen());
  termios after{};
  tcgetattr(pty.slave, &after);
  EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);

  ASSERT_TRUE(OpenPhoneLink());
  serial.Close();
  tcgetattr(pty.slave, &after);
  EXPECT_EQ(cfgetospeed(&after), speed_t(B115200)) << "Close keeps our settings";
  EXPECT_EQ(after.c_lflag & ICANON, 0u);
}

TEST_F(MySerialTest, AFailedOpenLinkKeepsTheReason) {
  EXPECT_FALSE(serial.OpenLink("/nonexistent/port", 115200, Parity::None, 8, StopBits::One,
                               FlowControl::None));
  EXPECT_EQ(serial.open_error, uint32_t(ENOENT));
  ASSERT_TRUE(OpenPhoneLink());
  EXPECT_EQ(serial.open_error, 0u);
}

// The search's probe of a port, at the link's level: a carriage return, then what the far end
// answers. What is not a Python console is closed with its settings back.
TEST_F(MySerialTest, AProbeTellsTheConsoleAndLeavesTheOthersAsTheyWere) {
  termios cooked{};
  tcgetattr(pty.slave, &cooked);
  cooked.c_lflag |= ICANON | ECHO;
  cfsetispeed(&cooked, B9600);
  cfsetospeed(&cooked, B9600);
  tcsetattr(pty.slave, TCSANOW, &cooked);
  termios before{};
  tcgetattr(pty.slave, &before);
  struct Case {
    std::string answer;
    ConsoleKind kind;
  } cases[] = {
      {"\r\nRouter>", ConsoleKind::kUnknown},
      {"", ConsoleKind::kSilent},
      {"\r\n>>> ", ConsoleKind::kPythonConsole},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(OpenPhoneLink());
    std::thread far_end([&] {
      if (pty.Receive(1, 2000) == "\r" && !c.answer.empty()) pty.Send(c.answer);
    });
    serial.WriteBytes("\r", 1);
    std::string answer;
    for (int byte; (byte = serial.rx.ReadChar(200)) >= 0;) answer.push_back(char(byte));
    far_end.join();
    const Recognition seen = Recognise(answer);
    EXPECT_EQ(seen.kind, c.kind) << seen.excerpt;
    termios after{};
    if (seen.kind == ConsoleKind::kPythonConsole) {
      serial.Close();
      tcgetattr(pty.slave, &after);
      EXPECT_EQ(cfgetospeed(&after), speed_t(B115200)) << "the console keeps the link's settings";
    } else {
      serial.CloseRestoring();
      tcgetattr(pty.slave, &after);
      EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0) << seen.excerpt;
    }
  }
}

}  // namespace

}  // namespace quorvex
