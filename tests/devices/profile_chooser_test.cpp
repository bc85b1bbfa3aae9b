// SPDX-License-Identifier: GPL-3.0-or-later
// The profile chooser's decisions from what a port showed, and its settings.

#include "devices/profile_chooser.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace quorvex {

namespace {

using Kind = DeviceKind;
constexpr std::optional<Kind> kLeave = std::nullopt;
constexpr UsbId kOtherUsb{0x10c4, 0xea60};

TEST(ChooseDevice, DecidesFromTheAnswerTheUsbIdAndTheSetting) {
  const struct Case {
    std::string answer;
    std::optional<UsbId> usb;
    DeviceChoice choice;
    std::optional<Kind> kind;
    std::string status_part;  // a part of the status of a port left alone
  } cases[] = {
      // Automatic.
      {"\r\n>>> ", std::nullopt, std::nullopt, Kind::kPhone, ""},
      {"\r\n>>> ", kOtherUsb, std::nullopt, Kind::kPhone, ""},
      {"\r\n>>> ", kMicrobitUsbId, std::nullopt, Kind::kMicrobit, ""},
      {"", kMicrobitUsbId, std::nullopt, Kind::kMicrobit, ""},  // its old script runs, paused
      {"a 1 2 -3\r\n", kMicrobitUsbId, std::nullopt, Kind::kMicrobit, ""},
      {"1 2 3\r\na 1 2 3\r\na 4 5 6\r\n", std::nullopt, std::nullopt, Kind::kStream, ""},
      {"\r\nMicroPython v1.27.0 on 2025-01-01; Raspberry Pi Pico\r\n>>> ", std::nullopt,
       std::nullopt, Kind::kMicrobit, ""},
      {"\r\n> ", std::nullopt, std::nullopt, kLeave, "a command line with a \">\" prompt"},
      {"\r\n>", std::nullopt, std::nullopt, kLeave, "\">\" prompt, no Python console (\\r\\n>)"},
      {"\r\nrouter# ", std::nullopt, std::nullopt, kLeave, "an unknown answer (\\r\\nrouter# )"},
      {"", std::nullopt, std::nullopt, kLeave, "no answer"},
      {"", kOtherUsb, std::nullopt, kLeave, "no answer"},
      // A setting names the profile.
      {"\r\n>>> ", std::nullopt, Kind::kMicrobit, Kind::kMicrobit, ""},
      {"\r\n>>> ", kMicrobitUsbId, Kind::kPhone, Kind::kPhone, ""},
      {"\r\n>", std::nullopt, Kind::kPhone, Kind::kPhone, ""},  // as the hand probe takes it
      {"a 1 2 3\r\na 1 2 3\r\n", std::nullopt, Kind::kPhone, kLeave,
       "set to phone, but found a plain stream"},
      {"", std::nullopt, Kind::kMicrobit, kLeave, "set to microbit, but found no answer"},
      {"", kMicrobitUsbId, Kind::kMicrobit, Kind::kMicrobit, ""},
      {"a 1 2 3\r\na 1 2 3\r\n", std::nullopt, Kind::kStream, Kind::kStream, ""},
      {"\r\n>>> ", std::nullopt, Kind::kStream, kLeave,
       "set to stream, but found a Python console"},
  };
  for (const Case& c : cases) {
    const DeviceDecision decision = ChooseDevice({c.usb, Recognise(c.answer)}, c.choice);
    const std::string where = Escaped(c.answer) + (c.usb ? " usb" : "") +
                              (c.choice ? " set " + std::string(DeviceKindName(*c.choice)) : "");
    EXPECT_EQ(decision.kind, c.kind) << where;
    if (c.kind) {
      EXPECT_EQ(decision.status, "") << where;
    } else {
      EXPECT_NE(decision.status.find(c.status_part), std::string::npos)
          << where << ": " << decision.status;
      EXPECT_NE(decision.status.find("device_ports=PORT:phone|microbit|stream"), std::string::npos)
          << "names the setting: " << decision.status;
    }
  }
}

TEST(ChooseAfterFailure, MicroPythonsErrorsLeadToTheMicrobitAndThenToTheStatus) {
  const std::string path = "/dev/pts/7";
  const struct Case {
    Kind failed;
    std::string answer;
    DeviceChoice choice;
    std::optional<Kind> kind;
    std::string status_part;
  } cases[] = {
      {Kind::kPhone, "SyntaxError: invalid syntax", std::nullopt, Kind::kMicrobit, ""},
      {Kind::kPhone, "SyntaxError: invalid syntax", Kind::kMicrobit, Kind::kMicrobit, ""},
      {Kind::kPhone, "SyntaxError: invalid syntax", Kind::kPhone, kLeave,
       "SyntaxError: invalid syntax"},
      // The NameError of the connect's "stop()" in MicroPython's wording, when the board was
      // slow to read the script.
      {Kind::kPhone, "NameError: name 'stop' isn't defined", std::nullopt, Kind::kMicrobit, ""},
      // Other failures read as the phone's have always read: the console's error line.
      {Kind::kPhone, "NameError: name 'sensor' is not defined", std::nullopt, kLeave,
       "NameError: name 'sensor' is not defined"},
      {Kind::kPhone, "ImportError: No module named sensor", std::nullopt, kLeave,
       "ImportError: No module named sensor"},
      {Kind::kPhone, "", std::nullopt, kLeave, ""},
      {Kind::kMicrobit, "ImportError: no module named 'microbit'", std::nullopt, kLeave,
       "on /dev/pts/7 that is no micro:bit (ImportError: no module named 'microbit')"},
      {Kind::kMicrobit, "not a micro:bit: sys.platform is rp2", std::nullopt, kLeave,
       "device_ports=/dev/pts/7:stream"},
      {Kind::kMicrobit, "", Kind::kMicrobit, kLeave, "(no answer)"},
  };
  for (const Case& c : cases) {
    const DeviceDecision decision = ChooseAfterFailure(c.failed, c.answer, c.choice, path);
    EXPECT_EQ(decision.kind, c.kind) << DeviceKindName(c.failed) << ": " << c.answer;
    if (c.kind) {
      EXPECT_EQ(decision.status, "");
    } else if (c.status_part.empty()) {
      EXPECT_EQ(decision.status, "");
    } else {
      EXPECT_NE(decision.status.find(c.status_part), std::string::npos) << decision.status;
    }
  }
}

TEST(DeviceRules, ParsedFromTheTwoKeysAndMatchedByPattern) {
  std::vector<std::string> errors;
  const DeviceRules rules =
      ParseDeviceRules(" stream ",
                       "/dev/ttyACM*:microbit; /tmp/quorvex-phone-*/phone : phone;;"
                       "/dev/ttyUSB0;/dev/rfcomm[0-3]:arduino;/dev/pts/*:stream",
                       &errors);
  EXPECT_EQ(rules.device, Kind::kStream);
  EXPECT_EQ(rules.ports, (std::vector<PortRule>{{"/dev/ttyACM*", Kind::kMicrobit},
                                                {"/tmp/quorvex-phone-*/phone", Kind::kPhone},
                                                {"/dev/pts/*", Kind::kStream}}));
  EXPECT_EQ(errors, (std::vector<std::string>{"device_ports: /dev/ttyUSB0: not PATTERN:KIND",
                                              "device_ports: /dev/rfcomm[0-3]:arduino: not "
                                              "PATTERN:KIND"}));
  const struct {
    std::string path;
    DeviceChoice choice;
  } ports[] = {
      {"/dev/ttyACM0", Kind::kMicrobit},
      {"/tmp/quorvex-phone-x1/phone", Kind::kPhone},
      {"/dev/pts/3", Kind::kStream},
      {"/dev/rfcomm0", Kind::kStream},  // no rule: the "device" key
  };
  for (const auto& p : ports) EXPECT_EQ(ChoiceForPort(rules, p.path), p.choice) << p.path;

  const struct {
    std::string device;
    DeviceChoice choice;
    size_t errors;
  } devices[] = {
      {"", std::nullopt, 0},      {"auto", std::nullopt, 0},
      {"phone", Kind::kPhone, 0}, {"microbit", Kind::kMicrobit, 0},
      {"Phone", std::nullopt, 1}, {"pico", std::nullopt, 1},
  };
  for (const auto& d : devices) {
    errors.clear();
    EXPECT_EQ(ParseDeviceRules(d.device, "", &errors).device, d.choice) << d.device;
    EXPECT_EQ(errors.size(), d.errors) << d.device;
  }
  EXPECT_EQ(ChoiceForPort(ParseDeviceRules("", ""), "/dev/ttyACM0"), std::nullopt);
}

TEST(DeviceKindNames, RoundTripAndNothingElse) {
  for (const Kind kind : {Kind::kPhone, Kind::kMicrobit, Kind::kStream}) {
    EXPECT_EQ(DeviceKindNamed(DeviceKindName(kind)), kind);
  }
  EXPECT_EQ(DeviceKindNamed("auto"), std::nullopt);
  EXPECT_EQ(DeviceKindNamed(""), std::nullopt);
  DeviceChoice choice = Kind::kPhone;
  EXPECT_FALSE(ParseDeviceChoice("usb", &choice));
  EXPECT_EQ(choice, Kind::kPhone) << "left as it was";
  EXPECT_TRUE(ParseDeviceChoice("auto", &choice));
  EXPECT_EQ(choice, std::nullopt);
}

}  // namespace

}  // namespace quorvex
