// SPDX-License-Identifier: GPL-3.0-or-later
// The uinput event stream, run on pipes: this machine's kernel has no uinput, so the device
// setup is a fake and the records written are read back from the pipes.

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <linux/input.h>
#include <unistd.h>

#include <memory>
#include <vector>

#include "input/input_ops.h"
#include "platform/uinput/input_backend_uinput.h"
#include "platform/uinput/uinput_fake.h"
#include "platform/uinput/xkb_letter_keys.h"

namespace quorvex {

namespace {

using ::testing::ElementsAre;

struct Rec {
  int type, code, value;
  bool operator==(const Rec&) const = default;
};
void PrintTo(const Rec& r, std::ostream* os) {
  *os << "{" << r.type << ", " << r.code << ", " << r.value << "}";
}
constexpr Rec Syn{EV_SYN, SYN_REPORT, 0};

using SetupLog = FakeUinputLog;
using FakeSetup = FakeUinputSetup;

struct Pipe {
  Pipe() {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) std::abort();
    read_fd = fds[0];
    write_fd = fds[1];
  }
  ~Pipe() { close(read_fd); }
  // The records written since the last call, each checked against the declaration of its
  // device in `log`.
  std::vector<Rec> Take(const SetupLog& log) const {
    std::vector<Rec> out;
    input_event e;
    while (read(read_fd, &e, sizeof e) == sizeof e) {
      const std::string wrong = log.Check(write_fd, e.type, e.code, e.value);
      if (!wrong.empty()) ADD_FAILURE() << wrong;
      out.push_back({e.type, e.code, e.value});
    }
    return out;
  }
  int read_fd, write_fd;
};

class UinputBackendTest : public ::testing::Test {
 protected:
  void SetUp() override {
    in_ =
        MakeUinputBackend(keyboard_.write_fd, pointer_.write_fd, std::make_unique<FakeSetup>(log_));
    ASSERT_NE(in_, nullptr);
  }
  std::shared_ptr<SetupLog> log_ = std::make_shared<SetupLog>();
  Pipe keyboard_, pointer_;
  std::unique_ptr<InputBackend> in_;
};

TEST_F(UinputBackendTest, CreatesBothDevicesAndDestroysThemAtTheEnd) {
  EXPECT_THAT(log_->created,
              ElementsAre(std::pair(keyboard_.write_fd, UinputDevice::KeyboardMouse),
                          std::pair(pointer_.write_fd, UinputDevice::AbsolutePointer)));
  in_.reset();
  EXPECT_THAT(log_->destroyed, ElementsAre(keyboard_.write_fd, pointer_.write_fd));
  EXPECT_TRUE(keyboard_.Take(*log_).empty());  // the write end is closed: end of file
}

TEST_F(UinputBackendTest, KeysWithModifiersBecomeKeyRecords) {
  SendKeyDown(*in_, 'A', kModShift | kModCtrl);
  SendKeyUp(*in_, 'A', kModShift | kModCtrl);
  EXPECT_THAT(keyboard_.Take(*log_),
              ElementsAre(Rec{EV_KEY, KEY_LEFTSHIFT, 1}, Syn, Rec{EV_KEY, KEY_LEFTCTRL, 1}, Syn,
                          Rec{EV_KEY, KEY_A, 1}, Syn, Rec{EV_KEY, KEY_A, 0}, Syn,
                          Rec{EV_KEY, KEY_LEFTSHIFT, 0}, Syn, Rec{EV_KEY, KEY_LEFTCTRL, 0}, Syn));
}

TEST_F(UinputBackendTest, VirtualKeysMapToLinuxKeys) {
  const std::pair<uint8_t, int> keys[] = {
      {0x25, KEY_LEFT}, {0x2E, KEY_DELETE},    {0x70, KEY_F1},      {0x87, KEY_F24},
      {0x60, KEY_KP0},  {0xBA, KEY_SEMICOLON}, {0xA4, KEY_LEFTALT}, {0xA5, KEY_RIGHTALT},
      {0xAD, KEY_MUTE}, {0x2C, KEY_SYSRQ},     {'Q', KEY_Q},        {'0', KEY_0}};
  for (auto [vk, code] : keys) {
    SendKeyHit(*in_, vk, 0);
    EXPECT_THAT(keyboard_.Take(*log_),
                ElementsAre(Rec{EV_KEY, code, 1}, Syn, Rec{EV_KEY, code, 0}, Syn))
        << "vk " << int(vk);
  }
  SendKeyHit(*in_, 0x07, 0);  // unassigned: dropped
  EXPECT_TRUE(keyboard_.Take(*log_).empty());
}

TEST_F(UinputBackendTest, ButtonsAndRelativeMoves) {
  SendMouseDown(*in_, 0);
  SendMouseUp(*in_, 1);
  SendMouseDown(*in_, 2);
  SendMouseDown(*in_, 7);  // no such button
  SendMouseMove(*in_, 5, -3);
  SendMouseMove(*in_, 0, 9);
  SendMouseMove(*in_, 0, 0);
  EXPECT_THAT(keyboard_.Take(*log_),
              ElementsAre(Rec{EV_KEY, BTN_LEFT, 1}, Syn, Rec{EV_KEY, BTN_RIGHT, 0}, Syn,
                          Rec{EV_KEY, BTN_MIDDLE, 1}, Syn, Rec{EV_REL, REL_X, 5},
                          Rec{EV_REL, REL_Y, -3}, Syn, Rec{EV_REL, REL_Y, 9}, Syn));
  EXPECT_TRUE(pointer_.Take(*log_).empty());
}

TEST_F(UinputBackendTest, WheelSendsHighResolutionUnitsAndWholeNotches) {
  struct Step {
    int amount;
    std::vector<Rec> frame;
  };
  const Step steps[] = {
      {120, {{EV_REL, REL_WHEEL_HI_RES, 120}, {EV_REL, REL_WHEEL, 1}, Syn}},
      {-360, {{EV_REL, REL_WHEEL_HI_RES, -360}, {EV_REL, REL_WHEEL, -3}, Syn}},
      {60, {{EV_REL, REL_WHEEL_HI_RES, 60}, Syn}},
      {90, {{EV_REL, REL_WHEEL_HI_RES, 90}, {EV_REL, REL_WHEEL, 1}, Syn}},  // 30 kept
      {-30, {{EV_REL, REL_WHEEL_HI_RES, -30}, Syn}},
      {0, {}},
  };
  for (const Step& step : steps) {
    SendMouseWheel(*in_, step.amount);
    EXPECT_EQ(keyboard_.Take(*log_), step.frame) << "after " << step.amount;
  }
}

// A part-notch left over from turns one way never swallows a notch turned the other way.
TEST_F(UinputBackendTest, ATurnTheOtherWayStartsFromZero) {
  SendMouseWheel(*in_, 42);
  SendMouseWheel(*in_, 42);
  EXPECT_EQ(
      keyboard_.Take(*log_),
      (std::vector<Rec>{{EV_REL, REL_WHEEL_HI_RES, 42}, Syn, {EV_REL, REL_WHEEL_HI_RES, 42}, Syn}));
  SendMouseWheel(*in_, -120);
  EXPECT_THAT(keyboard_.Take(*log_),
              ElementsAre(Rec{EV_REL, REL_WHEEL_HI_RES, -120}, Rec{EV_REL, REL_WHEEL, -1}, Syn));
  SendMouseWheel(*in_, 100);  // the turn down left nothing over: no notch yet
  SendMouseWheel(*in_, 20);
  EXPECT_THAT(keyboard_.Take(*log_),
              ElementsAre(Rec{EV_REL, REL_WHEEL_HI_RES, 100}, Syn,
                          Rec{EV_REL, REL_WHEEL_HI_RES, 20}, Rec{EV_REL, REL_WHEEL, 1}, Syn));
}

TEST_F(UinputBackendTest, AbsoluteMovesAndPlacementGoToThePointerDevice) {
  SendMouseMoveTo(*in_, 640, 512, 1280, 1024);
  EXPECT_THAT(pointer_.Take(*log_),
              ElementsAre(Rec{EV_ABS, ABS_X, 32767}, Rec{EV_ABS, ABS_Y, 32767}, Syn));
  in_->MoveTo(-5, 70000);
  EXPECT_THAT(pointer_.Take(*log_),
              ElementsAre(Rec{EV_ABS, ABS_X, 0}, Rec{EV_ABS, ABS_Y, 65535}, Syn));

  SetPointerPos(*in_, 10, 10);  // no screen size yet: nothing to scale by
  EXPECT_TRUE(pointer_.Take(*log_).empty());
  in_->SetScreenSize(1280, 1024);
  // Each pixel goes to the centre of its share of the 0..65535 range.
  SetPointerPos(*in_, 0, 1023);
  SetPointerPos(*in_, 640, 512);
  SetPointerPos(*in_, 99999, -4);
  EXPECT_THAT(pointer_.Take(*log_),
              ElementsAre(Rec{EV_ABS, ABS_X, 25}, Rec{EV_ABS, ABS_Y, 65504}, Syn,
                          Rec{EV_ABS, ABS_X, 32793}, Rec{EV_ABS, ABS_Y, 32800}, Syn,
                          Rec{EV_ABS, ABS_X, 65535}, Rec{EV_ABS, ABS_Y, 0}, Syn));
  // Pixels far beyond the screen, where the scaled value leaves 32 bits, stay at their edge.
  SetPointerPos(*in_, 100000000, -100000000);
  SetPointerPos(*in_, 2147483647, -2147483647 - 1);
  EXPECT_THAT(pointer_.Take(*log_),
              ElementsAre(Rec{EV_ABS, ABS_X, 65535}, Rec{EV_ABS, ABS_Y, 0}, Syn,
                          Rec{EV_ABS, ABS_X, 65535}, Rec{EV_ABS, ABS_Y, 0}, Syn));
  EXPECT_TRUE(keyboard_.Take(*log_).empty());
}

// The letters follow the user's layout as xkbcommon compiles it; every other key, and a letter
// the layout does not type, goes to its US place.
TEST(UinputBackend, KeysGoWhereTheLayoutTypesThem) {
  struct Case {
    const char* layout;
    uint8_t vk;
    int linux_key;
  };
  const Case cases[] = {
      {"us", 'Z', KEY_Z},          {"us", 0xDD, KEY_RIGHTBRACE}, {"de", 'Z', KEY_Y},
      {"de", 'Y', KEY_Z},          {"de", 'A', KEY_A},           {"de", 0xDD, KEY_RIGHTBRACE},
      {"de", 0xDC, KEY_BACKSLASH}, {"fr", 'A', KEY_Q},           {"fr", 'Q', KEY_A},
      {"fr", 'M', KEY_SEMICOLON},  {"fr", 'W', KEY_Z},           {"fr", '1', KEY_1},
      {"ru", 'A', KEY_A},          {"ru", 'Z', KEY_Z},           {"ru", 0x25, KEY_LEFT},
  };
  for (const Case& c : cases) {
    XkbNames names;
    names.layout = c.layout;
    const std::optional<LetterKeys> letters = XkbLetterKeys(names);
    ASSERT_TRUE(letters.has_value()) << c.layout;
    Pipe keyboard, pointer;
    auto log = std::make_shared<SetupLog>();
    auto in = MakeUinputBackend(keyboard.write_fd, pointer.write_fd,
                                std::make_unique<FakeSetup>(log), *letters);
    ASSERT_NE(in, nullptr);
    SendKeyDown(*in, c.vk, 0);
    EXPECT_THAT(keyboard.Take(*log), ElementsAre(Rec{EV_KEY, c.linux_key, 1}, Syn))
        << c.layout << " vk 0x" << std::hex << int(c.vk);
  }
}

// The fake knows what each device declared: every key the backend can send is declared, and a
// device whose declaration lacks a key, or an axis, is caught when the backend sends it.
TEST(UinputBackend, EveryEventSentWasDeclaredAndAWrongDeclarationIsCaught) {
  {
    Pipe keyboard, pointer;
    auto log = std::make_shared<SetupLog>();
    auto in =
        MakeUinputBackend(keyboard.write_fd, pointer.write_fd, std::make_unique<FakeSetup>(log));
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(log->declared.at(pointer.write_fd).abs,
              (std::map<int, std::pair<int, int>>{{ABS_X, {0, 65535}}, {ABS_Y, {0, 65535}}}));
    for (int vk = 0; vk < 256; ++vk) SendKeyHit(*in, uint8_t(vk), kModShift | kModAlt | kModCtrl);
    for (int button = 0; button < 3; ++button) SendMouseClick(*in, button);
    in->SetScreenSize(1280, 1024);
    for (int p : {-100000, -1, 0, 1, 639, 1279, 1280, 100000}) {
      SetPointerPos(*in, p, p);
      in->MoveTo(p, p);
    }
    SendMouseWheel(*in, 180);
    SendMouseMove(*in, 3, -4);
    EXPECT_FALSE(keyboard.Take(*log).empty());
    EXPECT_FALSE(pointer.Take(*log).empty());
  }
  const struct {
    unsigned long request, arg;
    std::string said;
  } wrong[] = {
      {UI_SET_KEYBIT, KEY_A, "its key is not declared"},
      {UI_SET_RELBIT, REL_WHEEL_HI_RES, "its axis is not declared"},
      {UI_SET_EVBIT, EV_ABS, "its type is not declared"},
  };
  for (const auto& w : wrong) {
    Pipe keyboard, pointer;
    auto log = std::make_shared<SetupLog>();
    log->drop_request = w.request;
    log->drop_arg = w.arg;
    auto in =
        MakeUinputBackend(keyboard.write_fd, pointer.write_fd, std::make_unique<FakeSetup>(log));
    ASSERT_NE(in, nullptr);
    SendKeyDown(*in, 'A', 0);
    SendMouseWheel(*in, 120);
    in->MoveTo(1, 1);
    std::vector<std::string> said;
    input_event e;
    for (const Pipe* p : {&keyboard, &pointer}) {
      while (read(p->read_fd, &e, sizeof e) == sizeof e) {
        const std::string why = log->Check(p->write_fd, e.type, e.code, e.value);
        if (!why.empty()) said.push_back(why);
      }
    }
    // Only the records of what the declaration lacks are caught: the key, the wheel's high
    // resolution, or both axes of the pointer.
    EXPECT_EQ(said.size(), w.request == UI_SET_EVBIT ? 2u : 1u) << w.said;
    for (const std::string& why : said) EXPECT_NE(why.find(w.said), std::string::npos) << why;
  }
  UinputDeclaration pointer;
  pointer.created = true;
  pointer.types = {EV_ABS};
  pointer.abs[ABS_X] = {0, 32767};
  EXPECT_NE(Undeclared(pointer, EV_ABS, ABS_X, 65535).find("outside the declared range 0..32767"),
            std::string::npos);
  EXPECT_EQ(Undeclared(pointer, EV_ABS, ABS_X, 32767), "");
}

TEST(UinputBackend, ARefusedDeviceGivesNoBackend) {
  auto log = std::make_shared<SetupLog>();
  log->refuse_pointer = true;
  Pipe keyboard, pointer;
  EXPECT_EQ(
      MakeUinputBackend(keyboard.write_fd, pointer.write_fd, std::make_unique<FakeSetup>(log)),
      nullptr);
  EXPECT_THAT(log->destroyed, ElementsAre(keyboard.write_fd));  // the one made is undone
  EXPECT_EQ(fcntl(pointer.write_fd, F_GETFD), -1);              // both descriptors closed
}

// The kernel's setup on a descriptor that is not uinput fails cleanly.
TEST(UinputBackend, KernelSetupRefusesAPlainPipe) {
  Pipe keyboard, pointer;
  EXPECT_EQ(MakeUinputBackend(keyboard.write_fd, pointer.write_fd, MakeKernelUinputSetup()),
            nullptr);
}

}  // namespace

}  // namespace quorvex
