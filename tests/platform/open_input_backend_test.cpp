// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/open_input_backend.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "input/input_ops.h"
#include "support/recording_backend.h"
#include "support/x_probe.h"
#include "support/xvfb.h"

namespace quorvex {

namespace {

struct Reports final : Diagnostics {
  void Report(DiagLevel level, std::string_view text) override {
    all.emplace_back(level, std::string(text));
  }
  bool Has(DiagLevel level, const std::string& part) const {
    for (const auto& [l, text] : all) {
      if (l == level && text.find(part) != std::string::npos) return true;
    }
    return false;
  }
  std::vector<std::pair<DiagLevel, std::string>> all;
};

// An environment of the test's own: the variables given, uinput through a fake opener.
struct FakeSession {
  std::map<std::string, std::string> vars;
  bool uinput_opens = false;
  std::vector<std::string> uinput_paths;  // every path the choice tried to open

  InputEnvironment Environment() {
    InputEnvironment e;
    e.env = [this](const char* name) -> const char* {
      const auto it = vars.find(name);
      return it == vars.end() ? nullptr : it->second.c_str();
    };
    e.uinput_path = "/dev/uinput";
    e.layout = XkbNames{};
    e.open_uinput = [this](const std::string& path, const LetterKeys&,
                           std::string* why) -> std::unique_ptr<InputBackend> {
      uinput_paths.push_back(path);
      if (uinput_opens) return std::make_unique<RecordingBackend>();
      *why = path + ": Permission denied";
      return nullptr;
    };
    return e;
  }
};

struct Case {
  const char* what;
  const char* session_type;  // XDG_SESSION_TYPE, nullptr: unset
  int display;               // 0 none, 1 Xvfb with XTEST, 2 Xvfb without it
  bool uinput;
  const char* chosen;
  const char* no_input_text;  // "" when there is input
  bool uinput_help;
};

const Case kCases[] = {
    {"X11 session", "x11", 1, true, "X11", "", false},
    {"X11 session, no uinput", "x11", 1, false, "X11", "", false},
    {"Wayland prefers uinput", "wayland", 1, true, "uinput", "", false},
    {"Wayland without uinput falls back to Xwayland", "wayland", 1, false, "X11", "", true},
    {"Wayland without any display", "wayland", 0, true, "uinput", "", false},
    {"no display", nullptr, 0, true, "uinput", "", false},
    {"no display, no uinput", nullptr, 0, false, "none",
     "No input: no X display and no writable /dev/uinput", true},
    {"no XTEST", "x11", 2, true, "uinput", "", false},
    {"no XTEST, no uinput", "x11", 2, false, "none",
     "No input: no XTEST extension and no writable /dev/uinput", true},
    {"Wayland, no XTEST, no uinput", "wayland", 2, false, "none",
     "No input: no XTEST extension and no writable /dev/uinput", true},
};

TEST(ChooseInputBackend, PicksByTheSessionAndSaysWhatIsMissing) {
  Xvfb with_xtest(640, 480);
  Xvfb without_xtest(640, 480, {"-extension", "XTEST"});
  if (!with_xtest.ok() || !without_xtest.ok()) GTEST_SKIP() << "Xvfb did not start";
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    FakeSession session;
    if (c.session_type) session.vars["XDG_SESSION_TYPE"] = c.session_type;
    if (c.display == 1) session.vars["DISPLAY"] = with_xtest.display();
    if (c.display == 2) session.vars["DISPLAY"] = without_xtest.display();
    session.uinput_opens = c.uinput;
    Reports reports;
    const InputChoice choice = ChooseInputBackend(session.Environment(), reports);
    ASSERT_NE(choice.backend, nullptr);
    EXPECT_EQ(choice.name, c.chosen);
    EXPECT_EQ(choice.no_input_text, c.no_input_text);
    EXPECT_EQ(!choice.uinput_help.empty(), c.uinput_help);
    if (c.uinput_help) {
      EXPECT_NE(choice.uinput_help.find("modprobe uinput"), std::string::npos);
      EXPECT_NE(choice.uinput_help.find("udev"), std::string::npos);
      EXPECT_NE(choice.uinput_help.find("input group"), std::string::npos);
    }
    if (std::string(c.chosen) == "none") {
      EXPECT_NE(dynamic_cast<NullInputBackend*>(choice.backend.get()), nullptr);
      EXPECT_TRUE(reports.Has(DiagLevel::kError, c.no_input_text));
    } else {
      EXPECT_TRUE(reports.Has(std::string(c.chosen) == "X11" && c.session_type &&
                                      std::string(c.session_type) == "wayland"
                                  ? DiagLevel::kWarning
                                  : DiagLevel::kInfo,
                              "Input through"));
    }
    // Why the other was not taken.
    if (std::string(c.chosen) == "uinput") {
      EXPECT_TRUE(reports.Has(DiagLevel::kInfo, "XTest not used"));
    }
    if (c.display == 2) {
      EXPECT_FALSE(reports.Has(DiagLevel::kInfo, "no X display"));
    }
  }
}

TEST(ChooseInputBackend, TheChosenX11BackendInjects) {
  Xvfb server(1280, 1024);
  if (!server.ok()) GTEST_SKIP() << "Xvfb did not start";
  FakeSession session;
  session.vars["DISPLAY"] = server.display();
  Reports reports;
  InputChoice choice = ChooseInputBackend(session.Environment(), reports);
  ASSERT_EQ(choice.name, "X11");
  EXPECT_TRUE(session.uinput_paths.empty());  // XTest is enough: uinput is left alone
  SetPointerPos(*choice.backend, 12, 34);
  XProbe probe(server.display());
  const auto p = probe.QueryPointer();
  EXPECT_EQ(std::pair(p.x, p.y), std::pair(12, 34));
}

// The kernel's uinput at a path that cannot be opened says why.
TEST(ChooseInputBackend, AnUnopenableUinputSaysWhy) {
  FakeSession session;
  InputEnvironment e = session.Environment();
  e.open_uinput = nullptr;
  e.uinput_path = "/nonexistent/uinput";
  Reports reports;
  const InputChoice choice = ChooseInputBackend(e, reports);
  EXPECT_EQ(choice.name, "none");
  EXPECT_EQ(choice.no_input_text, "No input: no X display and no writable /nonexistent/uinput");
  EXPECT_TRUE(reports.Has(DiagLevel::kError, "/nonexistent/uinput: No such file or directory"));
}

TEST(OpenInputBackend, AnOpenDisplayGivesXTest) {
  Xvfb server(1280, 1024);
  if (!server.ok()) GTEST_SKIP() << "Xvfb did not start";
  setenv("DISPLAY", server.display().c_str(), 1);
  unsetenv("XDG_SESSION_TYPE");
  std::string name;
  auto in = OpenInputBackend(&name);
  EXPECT_EQ(name, "X11");
  SetPointerPos(*in, 12, 34);
  XProbe probe(server.display());
  const auto p = probe.QueryPointer();
  EXPECT_EQ(std::pair(p.x, p.y), std::pair(12, 34));
}

TEST(OpenInputBackend, WithoutADisplayFallsBackToUinputOrNothing) {
  unsetenv("DISPLAY");
  std::string name;
  auto in = OpenInputBackend(&name);
  ASSERT_NE(in, nullptr);
  if (access("/dev/uinput", W_OK) == 0) {
    EXPECT_TRUE(name == "uinput" || name == "none") << name;
  } else {
    EXPECT_EQ(name, "none");
  }
  if (name == "none") {
    EXPECT_NE(dynamic_cast<NullInputBackend*>(in.get()), nullptr);
  }
  EXPECT_NE(OpenInputBackend(nullptr), nullptr);  // the name is optional
}

}  // namespace

}  // namespace quorvex
