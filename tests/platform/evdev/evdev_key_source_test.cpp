// SPDX-License-Identifier: GPL-3.0-or-later
// The keyboards' event devices, played by pipes and FIFOs that carry struct input_event records:
// this kernel has no uinput and the machine no /dev/input.

#include "platform/evdev/evdev_key_source.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <linux/input.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace quorvex {

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

struct Reports final : Diagnostics {
  void Report(DiagLevel, std::string_view text) override { all.emplace_back(text); }
  std::vector<std::string> all;
};

void Write(int fd, std::initializer_list<input_event> records) {
  for (const input_event& e : records) ASSERT_EQ(write(fd, &e, sizeof e), ssize_t(sizeof e));
}
input_event Ev(uint16_t type, uint16_t code, int32_t value) {
  input_event e{};
  e.type = type;
  e.code = code;
  e.value = value;
  return e;
}
bool Readable(int fd) {
  pollfd p{fd, POLLIN, 0};
  return poll(&p, 1, 0) == 1;
}

TEST(EvdevKeySource, KeysBecomeVirtualKeysAndWakeThePoll) {
  int fds[2];
  ASSERT_EQ(pipe2(fds, O_CLOEXEC | O_NONBLOCK), 0);
  auto source = MakeEvdevKeySource({fds[0]});
  EXPECT_FALSE(Readable(source->Fd()));
  Write(fds[1], {Ev(EV_MSC, MSC_SCAN, 0x3f), Ev(EV_KEY, KEY_F5, 1), Ev(EV_SYN, SYN_REPORT, 0),
                 Ev(EV_KEY, KEY_F5, 2), Ev(EV_KEY, KEY_F5, 0), Ev(EV_KEY, KEY_PAUSE, 1),
                 Ev(EV_KEY, BTN_LEFT, 1), Ev(EV_KEY, KEY_LEFTSHIFT, 1), Ev(EV_KEY, KEY_A, 1)});
  EXPECT_TRUE(Readable(source->Fd()));
  EXPECT_THAT(source->ReadEvents(),
              ElementsAre(KeyEvent{0x74, true}, KeyEvent{0x74, false}, KeyEvent{0x13, true},
                          KeyEvent{0x10, true}, KeyEvent{'A', true}));
  EXPECT_FALSE(Readable(source->Fd()));
  EXPECT_THAT(source->ReadEvents(), IsEmpty());

  // A record split across two writes is read whole.
  const input_event e = Ev(EV_KEY, KEY_ESC, 1);
  const char* bytes = reinterpret_cast<const char*>(&e);
  ASSERT_EQ(write(fds[1], bytes, 5), 5);
  EXPECT_THAT(source->ReadEvents(), IsEmpty());
  ASSERT_EQ(write(fds[1], bytes + 5, sizeof e - 5), ssize_t(sizeof e - 5));
  EXPECT_THAT(source->ReadEvents(), ElementsAre(KeyEvent{0x1B, true}));

  close(fds[1]);  // the device is gone: it stops waking the poll
  EXPECT_THAT(source->ReadEvents(), IsEmpty());
  EXPECT_FALSE(Readable(source->Fd()));
}

TEST(EvdevKeySource, LettersFollowTheLayout) {
  LetterKeys german{};
  german['Z' - 'A'] = KEY_Y;
  german['Y' - 'A'] = KEY_Z;
  int fds[2];
  ASSERT_EQ(pipe2(fds, O_CLOEXEC | O_NONBLOCK), 0);
  auto source = MakeEvdevKeySource({fds[0]}, german);
  Write(fds[1], {Ev(EV_KEY, KEY_Y, 1), Ev(EV_KEY, KEY_Z, 1), Ev(EV_KEY, KEY_RIGHTBRACE, 1)});
  EXPECT_THAT(source->ReadEvents(),
              ElementsAre(KeyEvent{'Z', true}, KeyEvent{'Y', true}, KeyEvent{0xDD, true}));
  close(fds[1]);
}

TEST(HasKeyboardKeys, KeyboardsButNotMiceOrEmptyMasks) {
  const std::pair<const char*, bool> cases[] = {
      {"1f0000 0 0 0 0", false},  // a mouse: BTN_LEFT to BTN_EXTRA
      {"0", false},
      {"", false},
      {"402000000 3803078f800d001 feffffdfffefffff fffffffffffffffe", true},  // a keyboard
      {"10000000000000 0", true},                                             // only KEY_POWER
  };
  for (const auto& [mask, keyboard] : cases) EXPECT_EQ(HasKeyboardKeys(mask), keyboard) << mask;
}

// A sysfs tree and a device folder of the test's own: FIFOs stand for the device nodes.
class FakeInputTree : public ::testing::Test {
 protected:
  void Device(const std::string& name, const std::string& capabilities, bool node = true) {
    const std::filesystem::path caps = dir_.path / "sys" / name / "device" / "capabilities";
    std::filesystem::create_directories(caps);
    std::ofstream(caps / "key") << capabilities << "\n";
    std::filesystem::create_directories(dir_.path / "dev");
    if (node) ASSERT_EQ(mkfifo(dir_.File("dev/" + name).c_str(), 0600), 0);
  }
  EvdevKeyboards Open() { return OpenEvdevKeyboards(reports_, dir_.File("sys"), dir_.File("dev")); }
  TempDir dir_;
  Reports reports_;
};

TEST_F(FakeInputTree, ReadsTheKeyboardsAndLeavesTheMice) {
  Device("event0", "1f0000 0 0 0 0");                                               // a mouse
  Device("event1", "402000000 3803078f800d001 feffffdfffefffff fffffffffffffffe");  // a keyboard
  Device("mouse0", "fffffffffffffffe");  // not an event device
  EvdevKeyboards keyboards = Open();
  ASSERT_NE(keyboards.source, nullptr);
  EXPECT_TRUE(keyboards.text.empty());
  const int keyboard = open(dir_.File("dev/event1").c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(keyboard, 0);
  const int mouse = open(dir_.File("dev/event0").c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  EXPECT_LT(mouse, 0);  // nobody reads the mouse
  Write(keyboard, {Ev(EV_KEY, KEY_SCROLLLOCK, 1), Ev(EV_KEY, KEY_SCROLLLOCK, 0)});
  pollfd p{keyboards.source->Fd(), POLLIN, 0};
  ASSERT_EQ(poll(&p, 1, 5000), 1);
  EXPECT_THAT(keyboards.source->ReadEvents(),
              ElementsAre(KeyEvent{0x91, true}, KeyEvent{0x91, false}));
  close(keyboard);
}

TEST_F(FakeInputTree, WithoutAReadableKeyboardOnlyTheButtonAndThePhonePause) {
  Device("event0", "1f0000 0 0 0 0");
  Device("event3", "fffffffffffffffe", false);  // listed, but its node cannot be opened
  const EvdevKeyboards keyboards = Open();
  EXPECT_EQ(keyboards.source, nullptr);
  EXPECT_NE(keyboards.text.find("only the window's button and the phone's key can pause"),
            std::string::npos);
  EXPECT_NE(keyboards.text.find("not readable"), std::string::npos);

  TempDir empty;
  Reports reports;
  const EvdevKeyboards none = OpenEvdevKeyboards(reports, empty.File("sys"), empty.File("dev"));
  EXPECT_EQ(none.source, nullptr);
  EXPECT_NE(none.text.find("only the window's button and the phone's key can pause"),
            std::string::npos);
}

}  // namespace

}  // namespace quorvex
