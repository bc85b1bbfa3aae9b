// SPDX-License-Identifier: GPL-3.0-or-later
#include "serial/list_ports.h"

#include <gmock/gmock.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "serial/my_serial.h"
#include "serial/natural_less.h"
#include "serial/port_holders.h"
#include "support/pty_pair.h"
#include "support/recording_tone.h"
#include "support/temp_dir.h"

namespace quorvex {

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::StartsWith;

extern "C" char** environ;

// The survey's entry for one path, with the scan of the processes, or a default entry with an
// empty path when it is not listed.
PortInfo Surveyed(const std::string& path, const std::vector<std::string>& patterns) {
  std::vector<PortInfo> ports = SurveyPorts(patterns);
  MarkHeldPorts(ports);
  for (const PortInfo& port : ports) {
    if (port.path == path) return port;
  }
  return {};
}

// Another process, `sleep`, with the device open as its standard input; stopped by its id.
struct Holder {
  pid_t pid = -1;
  explicit Holder(const std::string& device) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, device.c_str(), O_RDWR | O_NOCTTY, 0);
    // The test's own descriptors (every pty's slave among them) stay with the test.
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    char sleep[] = "sleep";
    char seconds[] = "60";
    char* argv[] = {sleep, seconds, nullptr};
    if (posix_spawnp(&pid, "sleep", &actions, nullptr, argv, environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~Holder() {
    if (pid > 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
  }
  // Until the child has opened the device and become `sleep`.
  bool Holds(const std::string& device) const {
    for (int i = 0; i < 500; ++i) {
      for (const PortHolder& holder : FindHolders({device})) {
        if (holder.pid == pid && holder.name == "sleep") return true;
      }
      usleep(10000);
    }
    return false;
  }
};

// The ports listed from our own folder: the machine's own devices are none of the test's business.
std::vector<std::string> ListedIn(const TempDir& dir, int capacity,
                                  const std::vector<std::string>& patterns) {
  std::vector<std::string> ours;
  for (const std::string& port : ListPorts(capacity, patterns)) {
    if (port.starts_with(dir.path.string())) ours.push_back(port);
  }
  return ours;
}

struct ListPortsTest : ::testing::Test {
  TempDir dir;
  PtyPair phone2;
  PtyPair phone10;
  std::string link2 = dir.File("phone2");
  std::string link10 = dir.File("phone10");

  void SetUp() override {
    std::filesystem::create_symlink(phone2.path, link2);
    std::filesystem::create_symlink(phone10.path, link10);
  }
};

TEST_F(ListPortsTest, ListsNamedPortsAndGlobsInNaturalOrder) {
  EXPECT_THAT(ListedIn(dir, 256, {dir.File("phone*")}), ElementsAre(link2, link10));
  EXPECT_THAT(ListedIn(dir, 256, {link10, link2, link10}), ElementsAre(link2, link10))
      << "each port once";
  EXPECT_THAT(ListedIn(dir, 256, {}), IsEmpty()) << "only named ports outside the device names";
}

TEST_F(ListPortsTest, LeavesOutWhatIsNoPort) {
  std::ofstream(dir.File("phone3")) << "a plain file";
  std::filesystem::create_directory(dir.File("phone4"));
  std::filesystem::create_symlink(dir.File("gone"), dir.File("phone5"));
  EXPECT_THAT(ListedIn(dir, 256, {dir.File("phone*"), dir.File("missing")}),
              ElementsAre(link2, link10));
}

TEST_F(ListPortsTest, CapacityLimitsTheList) {
  const std::vector<std::string> patterns = {dir.File("phone*")};
  EXPECT_THAT(ListPorts(0, patterns), IsEmpty());
  EXPECT_THAT(ListPorts(-1, patterns), IsEmpty());
  // Capacity counts every port listed, the machine's own first in order; a capacity of one more
  // than the machine's ports reaches our first. Other programs probe the machine's ports too, so
  // a round in which their number changed is taken again.
  for (int round = 0; round < 5; ++round) {
    const std::vector<std::string> machine = ListPorts(256, {});
    const std::vector<std::string> listed =
        ListPorts(static_cast<int>(machine.size()) + 1, patterns);
    if (ListPorts(256, {}) != machine) continue;
    std::vector<std::string> expected = machine;
    expected.push_back(link2);
    EXPECT_EQ(listed, expected);
    return;
  }
  FAIL() << "the machine's ports kept changing";
}

TEST_F(ListPortsTest, APortOurLinkHoldsIsNotListed) {
  RecordingTone tone;
  MySerial serial(tone);
  ASSERT_TRUE(serial.OpenLink(link2, 115200, Parity::None, 8, StopBits::One, FlowControl::None));
  EXPECT_THAT(ListedIn(dir, 256, {dir.File("phone*")}), ElementsAre(link10));
  EXPECT_THAT(ListedIn(dir, 256, {phone2.path, link10}), ElementsAre(link10))
      << "held under either name";
  serial.Close();
  EXPECT_THAT(ListedIn(dir, 256, {dir.File("phone*")}), ElementsAre(link2, link10));
  ASSERT_TRUE(serial.OpenLink(link2, 115200, Parity::None, 8, StopBits::One, FlowControl::None))
      << "the brief probe leaves the port free";
}

TEST_F(ListPortsTest, APortAnotherProcessHoldsIsSkippedWithItsHolder) {
  Holder holder(phone2.path);
  ASSERT_TRUE(holder.Holds(phone2.path));
  for (const std::string& name : {link2, phone2.path}) {
    const PortInfo port = Surveyed(name, {dir.File("phone*"), phone2.path});
    EXPECT_EQ(port.status, PortStatus::kHeld) << name;
    EXPECT_EQ(port.holder_pid, holder.pid);
    EXPECT_EQ(port.holder_name, "sleep");
    EXPECT_EQ(port.reason, "in use by sleep (pid " + std::to_string(holder.pid) + ")");
  }
  EXPECT_THAT(ListedIn(dir, 256, {dir.File("phone*")}), ElementsAre(link10));
  EXPECT_EQ(Surveyed(link10, {dir.File("phone*")}).status, PortStatus::kOk)
      << "a descriptor this process holds itself does not count";
  std::vector<PortInfo> ports = SurveyPorts({link2});
  ASSERT_EQ(ports.size(), 1u);
  EXPECT_EQ(ports[0].status, PortStatus::kOk) << "the survey alone does not scan the processes";
  ports.push_back({dir.File("absent"), PortStatus::kMissing, "missing", 0, "", ENOENT, ""});
  MarkHeldPorts(ports);
  EXPECT_EQ(ports[0].status, PortStatus::kHeld);
  EXPECT_EQ(ports[1].status, PortStatus::kMissing) << "only free ports are looked at";
}

TEST_F(ListPortsTest, OurLinksLockIsSeen) {
  RecordingTone tone;
  MySerial serial(tone);
  ASSERT_TRUE(serial.OpenLink(link2, 115200, Parity::None, 8, StopBits::One, FlowControl::None));
  const PortInfo port = Surveyed(link2, {link2});
  EXPECT_EQ(port.status, PortStatus::kHeld);
  EXPECT_EQ(port.holder_pid, getpid());
  EXPECT_EQ(port.reason, "locked: in use by this program");
}

TEST_F(ListPortsTest, WhyAPortIsNotFreeIsSaid) {
  std::ofstream(dir.File("plain")) << "a plain file";
  std::filesystem::create_symlink(dir.File("gone"), dir.File("dangling"));
  struct Case {
    std::string path;
    PortStatus status;
    std::string reason;
    int error;
  } cases[] = {
      {dir.File("plain"), PortStatus::kNoPort, "not a serial device", 0},
      {dir.File("dangling"), PortStatus::kMissing, "missing: No such file or directory", ENOENT},
      {dir.File("absent"), PortStatus::kMissing, "missing: No such file or directory", ENOENT},
      {link2, PortStatus::kOk, "", 0},
  };
  for (const Case& c : cases) {
    const PortInfo port = Surveyed(c.path, {c.path});
    EXPECT_EQ(port.path, c.path);
    EXPECT_EQ(port.status, c.status) << c.path;
    EXPECT_EQ(port.reason, c.reason) << c.path;
    EXPECT_EQ(port.error, c.error) << c.path;
  }
  EXPECT_EQ(Surveyed(dir.File("absent*"), {dir.File("absent*")}).path, "")
      << "a pattern that matches nothing names no port";
}

// A user who may not open the port learns which group may. Root may open anything, so then the
// survey runs in a child that has become nobody.
TEST_F(ListPortsTest, APortWeMayNotOpenIsDeniedWithTheGroupThatMay) {
  const group* tty = getgrnam("tty");
  ASSERT_NE(tty, nullptr);
  ASSERT_EQ(chown(phone2.path.c_str(), geteuid(), tty->gr_gid), 0);
  ASSERT_EQ(chmod(phone2.path.c_str(), geteuid() == 0 ? 0660 : 0), 0);
  int out[2];
  ASSERT_EQ(pipe(out), 0);
  const pid_t child = fork();
  if (child == 0) {
    if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0))
      _exit(1);
    const PortInfo port = Surveyed(phone2.path, {phone2.path});
    const std::string text = std::to_string(static_cast<int>(port.status)) + " " +
                             std::to_string(port.error) + " " + port.group + " " + port.reason;
    _exit(write(out[1], text.data(), text.size()) == ssize_t(text.size()) ? 0 : 1);
  }
  close(out[1]);
  char text[256] = {};
  const ssize_t n = read(out[0], text, sizeof text - 1);
  close(out[0]);
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_GT(n, 0);
  EXPECT_EQ(std::string(text), std::to_string(static_cast<int>(PortStatus::kDenied)) + " " +
                                   std::to_string(EACCES) +
                                   " tty permission denied: join the tty group, then log in again");
}

TEST(SurveyPorts, SerialConsolesOnlyWhenNamed) {
  std::vector<std::string> uarts;
  for (const PortInfo& port : SurveyPorts({})) {
    if (port.path.starts_with("/dev/ttyS")) uarts.push_back(port.path);
  }
  EXPECT_THAT(uarts, IsEmpty());
  if (!std::filesystem::exists("/dev/ttyS0")) GTEST_SKIP() << "no /dev/ttyS0 here";
  EXPECT_EQ(Surveyed("/dev/ttyS0", {"/dev/ttyS*"}).path, "/dev/ttyS0");
}

TEST(FlockHolder, FindsTheLockOfTheFileAmongTheMachines) {
  const std::string locks =
      "1: POSIX  ADVISORY  WRITE 812 00:19:1038 0 EOF\n"
      "2: FLOCK  ADVISORY  WRITE 4242 00:05:7 0 EOF\n"
      "2: -> FLOCK  ADVISORY  WRITE 99 00:05:7 0 EOF\n"
      "3: FLOCK  ADVISORY  WRITE 77 103:02:1234567 0 EOF\n";
  struct Case {
    unsigned major, minor;
    ino_t inode;
    pid_t holder;
  } cases[] = {
      {0, 5, 7, 4242}, {0x103, 2, 1234567, 77}, {0, 0x19, 1038, 0}, {0, 5, 8, 0}, {0, 6, 7, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FlockHolder(locks, makedev(c.major, c.minor), c.inode), c.holder)
        << c.major << ":" << c.minor << ":" << c.inode;
  }
}

TEST(GroupToJoin, NamesTheGroupOfTheDevice) {
  const group* tty = getgrnam("tty");
  ASSERT_NE(tty, nullptr);
  EXPECT_EQ(GroupToJoin(tty->gr_gid), "tty");
  EXPECT_EQ(GroupToJoin(0), "") << "root's group is no advice";
}

TEST(NaturalLess, OrdersNumbersByValue) {
  std::vector<std::string> names = {"ttyUSB10", "ttyACM0", "ttyUSB2",  "ttyUSB1",
                                    "rfcomm0",  "ttyUSB",  "ttyUSB02", "ttyS1a"};
  std::sort(names.begin(), names.end(),
            [](const auto& a, const auto& b) { return NaturalLess(a, b); });
  EXPECT_THAT(names, ElementsAre("rfcomm0", "ttyACM0", "ttyS1a", "ttyUSB", "ttyUSB1", "ttyUSB2",
                                 "ttyUSB02", "ttyUSB10"));
  EXPECT_FALSE(NaturalLess("ttyUSB2", "ttyUSB2"));
  EXPECT_TRUE(NaturalLess("a99999999999999999999", "a100000000000000000000"))
      << "numbers longer than any integer";
}

TEST(SplitPortPatterns, SplitsAtSemicolonsAndTrims) {
  EXPECT_EQ(SplitPortPatterns("/tmp/phone;/dev/pts/*"),
            (std::vector<std::string>{"/tmp/phone", "/dev/pts/*"}));
  EXPECT_EQ(SplitPortPatterns(" a ; b ;; "), (std::vector<std::string>{"a", "b"}));
  EXPECT_THAT(SplitPortPatterns(""), IsEmpty());
}

}  // namespace

}  // namespace quorvex
