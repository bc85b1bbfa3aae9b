#include "serial/list_ports.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "serial/my_serial.h"
#include "serial/natural_less.h"
#include "support/pty_pair.h"
#include "support/recording_tone.h"
#include "support/temp_dir.h"

namespace quorvex {

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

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
