// SPDX-License-Identifier: GPL-3.0-or-later
// The real program under a private X server holds a PC key for a user mode's rule while the
// phone's key is held, and lets it go whenever the session stops reacting: on SIGTERM and SIGHUP
// (which also stop the phone's script), on the PC pause key, and when the phone dies; and what a
// run killed with SIGKILL left held, at the next start. Read back from the X server's keyboard
// with XQueryKeymap, and from the release that the program itself asks for (RECORD). The X server
// keeps what a client held through XTest after that client has gone.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include "core/akcja.h"
#include "core/vocabularies.h"
#include "modes/mode_file.h"
#include "support/emulated_phone.h"
#include "support/running_program.h"
#include "support/temp_dir.h"
#include "support/wait_for.h"
#include "support/xvfb.h"

// Xlib's macros must come after every C++ header that uses those words.
#include <X11/keysym.h>

#include "support/vocabulary_index.h"
#include "support/x_fake_input_watch.h"
#include "support/x_keyboard.h"

namespace quorvex {

namespace {

enum class Interruption { kSigterm, kSighup, kPauseKey, kPhoneDies };

struct StuckKeyCase {
  const char* name;
  Interruption interruption;
};

class StuckKeysTest : public ::testing::TestWithParam<StuckKeyCase> {
 protected:
  void SetUp() override {
    if (!xvfb_.ok()) GTEST_SKIP() << "no Xvfb here";
    display_ = XOpenDisplay(xvfb_.display().c_str());
    ASSERT_NE(display_, nullptr);
    ASSERT_TRUE(watch_.ok()) << "no RECORD extension";
    ASSERT_TRUE(phone_.Start(40)) << "the emulated phone did not start";

    // One rule: A is held while the phone's key 6 is.
    Akcja hold;
    hold.action = int8_t(ActionIndex("Key6"));
    hold.action_key = ActionCode(hold.action);
    hold.reaction = int8_t(ReactionIndex("Key"));
    hold.reaction_key = 'A';
    std::filesystem::create_directory(dir_.File("modes"));
    ASSERT_TRUE(SaveModeFile(dir_.File("modes/Hold.ini"), {&hold}));
    // Item 2, the first user mode, is shown after start-up.
    std::ofstream(dir_.File("conf.ini"))
        << "[Main]\r\nports=" << phone_.Link() << "\r\nmode=2\r\nsound=0\r\n";
  }

  void TearDown() override {
    if (display_) XCloseDisplay(display_);
  }

  std::string Screen() { return phone_.Control("screen"); }
  bool ScreenShows(const std::string& text, int ms) {
    return WaitFor(ms, [&] { return Screen().find(text) != std::string::npos; });
  }
  // The lines "stop()" that the phone's console received.
  int StopCommands() {
    std::istringstream log(phone_.InputLog());
    int count = 0;
    for (std::string line; std::getline(log, line);) count += line.rfind("stop()", 0) == 0;
    return count;
  }
  void PhoneKey(const char* verb) {
    phone_.Control(std::string(verb) + " " + std::to_string(ActionCode(ActionIndex("Key6"))));
  }

  bool StartProgram(RunningProgram& program) {
    return program.Start(
        QUORVEX_EXE,
        {"--verbose", "--config", dir_.File("conf.ini"), "--modes", dir_.File("modes")},
        xvfb_.display(), dir_.path.string());
  }

  // Starts the program, resumes the phone and holds its key 6, so that the rule holds A.
  void HoldA() {
    ASSERT_TRUE(StartProgram(program_));
    ASSERT_TRUE(ScreenShows("PAUSE", kPatientMs)) << Screen() << program_.Stderr();
    HitKey(display_, XK_p);
    ASSERT_TRUE(WaitFor(kPatientMs, [&] { return Screen().find("PAUSE") == std::string::npos; }))
        << Screen();
    // The phone runs before its answer reaches the PC; a key pressed before then is no rule's.
    ASSERT_TRUE(WaitFor(kPatientMs, [&] { return program_.StderrCount("resumed") == 1; }))
        << program_.Stderr();

    PhoneKey("press");
    ASSERT_TRUE(WaitFor(kPatientMs, [&] { return KeyDown(display_, XK_a); }))
        << "the rule did not hold A";
    const int a = XKeysymToKeycode(display_, XK_a);
    ASSERT_TRUE(WaitFor(kPatientMs, [&] { return watch_.Count(KeyPress, a) > 0; }))
        << "the program's press of A was not seen";
    ASSERT_EQ(watch_.Count(KeyRelease, a), 0);
  }

  Xvfb xvfb_{1280, 1024};
  Display* display_ = nullptr;
  XFakeInputWatch watch_{xvfb_.display()};
  TempDir dir_;
  EmulatedPhone phone_;
  RunningProgram program_;
};

TEST_P(StuckKeysTest, HeldKeyIsLetGo) {
  HoldA();
  if (HasFatalFailure()) return;
  const int a = XKeysymToKeycode(display_, XK_a);

  const int stops_before = StopCommands();
  int status = 0;
  switch (GetParam().interruption) {
    case Interruption::kSigterm:
    case Interruption::kSighup:
      program_.Signal(GetParam().interruption == Interruption::kSigterm ? SIGTERM : SIGHUP);
      ASSERT_TRUE(program_.Ended(kPatientMs, &status)) << "the program did not end";
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
      EXPECT_FALSE(KeyDown(display_, XK_a)) << "A stayed down after the program ended";
      // The connect sent one "stop()" already, before the script was there.
      EXPECT_GT(StopCommands(), stops_before) << phone_.InputLog();
      EXPECT_TRUE(ScreenShows("STOP", kPatientMs)) << Screen();
      break;
    case Interruption::kPauseKey:
      HitKey(display_, XK_p);
      EXPECT_TRUE(ScreenShows("PAUSE", kPatientMs)) << Screen();
      EXPECT_TRUE(WaitFor(kPatientMs, [&] { return !KeyDown(display_, XK_a); }))
          << "A stayed down while paused";
      PhoneKey("release");
      break;
    case Interruption::kPhoneDies:
      phone_.Kill();
      EXPECT_TRUE(WaitFor(kPatientMs, [&] { return !KeyDown(display_, XK_a); }))
          << "A stayed down after the link was lost";
      break;
  }
  EXPECT_TRUE(WaitFor(kPatientMs, [&] { return watch_.Count(KeyRelease, a) > 0; }))
      << "the program did not let go of A itself";
}

TEST_F(StuckKeysTest, KeyHeldByAKilledRunIsLetGoAtTheNextStart) {
  HoldA();
  if (HasFatalFailure()) return;
  program_.Signal(SIGKILL);
  ASSERT_TRUE(program_.Ended(kPatientMs, nullptr)) << "the program did not end";
  ASSERT_TRUE(KeyDown(display_, XK_a)) << "the X server let go of A by itself";

  RunningProgram next;
  ASSERT_TRUE(StartProgram(next));
  EXPECT_TRUE(WaitFor(kPatientMs, [&] { return !KeyDown(display_, XK_a); }))
      << "A stayed down after the next start\n"
      << next.Stderr();
  EXPECT_TRUE(WaitFor(kPatientMs, [&] {
    return next.StderrCount("Released 1 key left held") == 1;
  })) << next.Stderr();
}

INSTANTIATE_TEST_SUITE_P(Interruptions, StuckKeysTest,
                         ::testing::Values(StuckKeyCase{"Sigterm", Interruption::kSigterm},
                                           StuckKeyCase{"Sighup", Interruption::kSighup},
                                           StuckKeyCase{"PauseKey", Interruption::kPauseKey},
                                           StuckKeyCase{"PhoneDies", Interruption::kPhoneDies}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

}  // namespace quorvex
