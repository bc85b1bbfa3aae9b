// SPDX-License-Identifier: GPL-3.0-or-later
// The real program under a private X server with the emulated micro:bit (MicroPython behind a
// pty): chosen by its setting, or found with none after the phone's script fails there, it
// uploads its script through the raw REPL and waits paused ("Paused!" in the window, the pause
// image on the board); the PC pause key resumes it, a tilt moves the pointer (Mouse mode),
// button A holds W (LFS mouse mode), button B fires a user mode's rule, and closing the window
// or SIGTERM stops the script with the REPL's prompt back. The window's texts are read through
// the accessibility bus, the board's state through its control channel.
//
// One more case measures, and asserts nothing of speed: the time from the port appearing to
// "Paused!", and the samples a second that reach the pointer.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "core/akcja.h"
#include "core/vocabularies.h"
#include "modes/mode_file.h"
#include "quorvex_version.h"
#include "support/accessible_texts.h"
#include "support/emulated_microbit.h"
#include "support/running_program.h"
#include "support/temp_dir.h"
#include "support/wait_for.h"
#include "support/xvfb.h"

// Xlib's macros must come after every C++ header that uses those words.
#include <X11/keysym.h>

#include "support/vocabulary_index.h"
#include "support/x_fake_input_watch.h"
#include "support/x_keyboard.h"
#include "support/x_window.h"

namespace quorvex {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::string_view kPausedImage = "image 09090:09090:09090:09090:09090";
constexpr std::string_view kRunningImage = "image 09000:09900:09990:09900:09000";

// The conf.ini lines as one line, for the record.
std::string Escaped(std::string text) {
  std::erase(text, '\r');
  std::replace(text.begin(), text.end(), '\n', ' ');
  return text;
}

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

class MicrobitE2eTest : public ::testing::Test {
 protected:
  virtual EmulatedMicrobit::Options BoardOptions() const { return {}; }

  void SetUp() override {
    if (!xvfb_.ok()) GTEST_SKIP() << "no Xvfb here";
    if (getenv("QUORVEX_MICROBIT_LAUNCHER") == nullptr) GTEST_SKIP() << "no board launcher";
    ASSERT_TRUE(texts_.ok()) << "no session bus (dbus-daemon)";
    for (const auto& [name, value] : texts_.Environment()) setenv(name.c_str(), value.c_str(), 1);
    display_ = XOpenDisplay(xvfb_.display().c_str());
    ASSERT_NE(display_, nullptr);
    ASSERT_TRUE(watch_.ok()) << "no RECORD extension";
    ASSERT_TRUE(board_.Start(BoardOptions()))
        << "the emulated micro:bit did not start (emulators/microbit/setup.sh)";
    std::filesystem::create_directory(dir_.File("modes"));
  }

  void TearDown() override {
    if (display_) XCloseDisplay(display_);
  }

  // conf.ini lists `port` (the board's link unless told) with the extra `lines`.
  void WriteConf(const std::string& lines, std::string port = {}) {
    if (port.empty()) port = board_.Link();
    std::ofstream(dir_.File("conf.ini")) << "[Main]\r\nports=" << port << "\r\nsound=0\r\n"
                                         << lines;
  }

  void StartProgram(std::vector<std::string> arguments = {}) {
    std::vector<std::string> words = {"--verbose", "--config", dir_.File("conf.ini"), "--modes",
                                      dir_.File("modes")};
    words.insert(words.end(), arguments.begin(), arguments.end());
    ASSERT_TRUE(program_.Start(QUORVEX_EXE, words, xvfb_.display(), dir_.path.string()));
  }

  bool StatusShows(const std::string& text, int ms) {
    return WaitFor(ms, [&] { return texts_.Shows(text); });
  }
  bool BoardShows(std::string_view image, int ms) {
    return WaitFor(ms, [&] { return board_.Display() == image; });
  }
  std::string Seen() {
    return "\nwindow: " + Joined(texts_.Texts()) + "\nboard: " + board_.Display() + "\nstderr:\n" +
           program_.Stderr();
  }
  static std::string Joined(const std::vector<std::string>& words) {
    std::string all;
    for (const std::string& w : words) all += "[" + w + "] ";
    return all;
  }

  // Uploaded and waiting paused, in the window and on the board.
  void ExpectPaused() {
    ASSERT_TRUE(WaitFor(60000, [&] {
      return program_.StderrCount("script started on " + board_.Link()) == 1;
    })) << Seen();
    EXPECT_TRUE(BoardShows(kPausedImage, 5000)) << Seen();
    EXPECT_TRUE(StatusShows("Paused!", 5000)) << Seen();
  }

  // The PC pause key resumes: "Running..." and the board's "play" image.
  void ResumeWithP() {
    HitKey(display_, XK_p);
    ASSERT_TRUE(BoardShows(kRunningImage, 5000)) << Seen();
    EXPECT_TRUE(StatusShows("Running...", 5000)) << Seen();
  }

  void TouchLogo() {
    ASSERT_TRUE(board_.Press("logo"));
    ASSERT_TRUE(board_.Release("logo"));
  }

  // Ended by itself with status 0, the script stopped: the board at its prompt, dark.
  void ExpectStoppedWithThePromptBack() {
    int status = 0;
    ASSERT_TRUE(program_.Ended(10000, &status)) << "the program did not end" << Seen();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_TRUE(WaitFor(5000, [&] { return board_.Control("running") == "no"; }))
        << "the script still runs on the board\n"
        << board_.OutputLog();
    EXPECT_EQ(board_.Display(), "image 00000:00000:00000:00000:00000");
    // The REPL is back: a carriage return on the port, which the program let go, gets ">>> ".
    EXPECT_NE(AnswerToCarriageReturn().find(">>> "), std::string::npos);
  }

  std::string AnswerToCarriageReturn() {
    const int fd = open(board_.Link().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return "cannot open " + board_.Link();
    std::string answer;
    if (write(fd, "\r", 1) == 1) {
      const auto end = Clock::now() + std::chrono::seconds(5);
      while (answer.find(">>> ") == std::string::npos && Clock::now() < end) {
        pollfd entry{fd, POLLIN, 0};
        char buffer[256];
        if (poll(&entry, 1, 100) <= 0) continue;
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got <= 0) break;
        answer.append(buffer, size_t(got));
      }
    }
    close(fd);
    return answer;
  }

  int Motions() { return watch_.Count(MotionNotify); }

  Xvfb xvfb_{1280, 1024};
  Display* display_ = nullptr;
  XFakeInputWatch watch_{xvfb_.display()};
  TempDir dir_;
  AccessibleTexts texts_{dir_.File("bus")};
  EmulatedMicrobit board_;
  RunningProgram program_;
};

// How the program comes to speak to the board as a micro:bit.
struct ChoiceCase {
  const char* name;
  const char* conf_lines;
  std::vector<std::string> arguments;
  bool phone_first;  // no setting: the phone's script is typed first and fails
};

void PrintTo(const ChoiceCase& c, std::ostream* out) {
  *out << c.name;
}

class MicrobitChoiceTest : public MicrobitE2eTest,
                           public ::testing::WithParamInterface<ChoiceCase> {};

TEST_P(MicrobitChoiceTest, UploadedPausedAndReady) {
  WriteConf(GetParam().conf_lines);
  StartProgram(GetParam().arguments);
  ExpectPaused();
  const std::string link = board_.Link();
  if (GetParam().phone_first) {
    EXPECT_EQ(program_.StderrCount("connected to " + link + " as phone"), 1) << Seen();
    EXPECT_EQ(program_.StderrCount("trying the microbit profile on " + link), 1) << Seen();
    EXPECT_NE(board_.OutputLog().find("SyntaxError"), std::string::npos)
        << "the phone's script did not fail on the board\n"
        << board_.OutputLog();
  } else {
    EXPECT_EQ(program_.StderrCount("connected to " + link + " as microbit"), 1) << Seen();
    EXPECT_EQ(program_.StderrCount("as phone"), 0) << Seen();
  }
  // The script came through the raw REPL and its loop runs.
  EXPECT_NE(board_.InputLog().find("def run():"), std::string::npos) << board_.InputLog();
  EXPECT_EQ(board_.Control("running"), "yes");

  // Ready: P resumes and pauses it again, and so does the logo, with the pause key left at
  // "Keyboard".
  ResumeWithP();
  HitKey(display_, XK_p);
  EXPECT_TRUE(BoardShows(kPausedImage, 5000)) << Seen();
  EXPECT_TRUE(StatusShows("Paused!", 5000)) << Seen();
  TouchLogo();
  EXPECT_TRUE(BoardShows(kRunningImage, 5000)) << Seen();
  EXPECT_TRUE(StatusShows("Running...", 5000)) << Seen();
  TouchLogo();
  EXPECT_TRUE(BoardShows(kPausedImage, 5000)) << Seen();
  EXPECT_TRUE(StatusShows("Paused!", 5000)) << Seen();
  EXPECT_EQ(board_.OutputLog().find("k\\x01"), std::string::npos)
      << "the logo sent the phone's Backspace";

  program_.Signal(SIGTERM);
  ExpectStoppedWithThePromptBack();
}

INSTANTIATE_TEST_SUITE_P(
    Choices, MicrobitChoiceTest,
    ::testing::Values(ChoiceCase{"DeviceKeyInConfIni", "device=microbit\r\n", {}, false},
                      ChoiceCase{"DeviceOption", "", {"--device", "microbit"}, false},
                      ChoiceCase{"PortPattern", "device_ports=*/microbit:microbit\r\n", {}, false},
                      ChoiceCase{"NoSetting", "", {}, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MicrobitE2eTest, MouseModeFollowsTheTiltAndClosingTheWindowStopsTheScript) {
  WriteConf("device=microbit\r\n");
  WarpPointer(display_, 640, 512);
  StartProgram();
  ExpectPaused();
  ResumeWithP();

  // Tilted to the right (x > 0 milli-g), the pointer goes right; to the left, back left.
  ASSERT_TRUE(board_.SetTilt(400, 0, -900));
  EXPECT_TRUE(WaitFor(15000, [&] { return PointerX(display_) > 1000; })) << PointerX(display_);
  ASSERT_TRUE(board_.SetTilt(-400, 0, -900));
  EXPECT_TRUE(WaitFor(15000, [&] { return PointerX(display_) < 300; })) << PointerX(display_);

  const Window window = TopLevelWindow(display_, std::string("Quorvex  ") + kVersion);
  ASSERT_NE(window, 0u);
  CloseLikeAWindowManager(display_, window);
  ExpectStoppedWithThePromptBack();
}

TEST_F(MicrobitE2eTest, LfsMouseModeHoldsWWhileAIsHeldAndSigtermStopsTheScript) {
  WriteConf("device=microbit\r\n");
  StartProgram({"--mode", "LFS mouse"});
  ExpectPaused();
  ResumeWithP();

  ASSERT_TRUE(board_.Press("a"));
  EXPECT_TRUE(WaitFor(5000, [&] { return KeyDown(display_, XK_w); })) << Seen();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_TRUE(KeyDown(display_, XK_w)) << "W was let go while A is still held";
  ASSERT_TRUE(board_.Release("a"));
  EXPECT_TRUE(WaitFor(5000, [&] { return !KeyDown(display_, XK_w); }));

  program_.Signal(SIGTERM);
  ExpectStoppedWithThePromptBack();
}

TEST_F(MicrobitE2eTest, UserModeRuleFiresFromButtonB) {
  // B is the phone's '3' outside the LFS mouse mode: "3 down -> hit X".
  Akcja hit;
  hit.action = int8_t(ActionIndex("Key3"));
  hit.action_key = ActionCode(hit.action);
  hit.action_updown = -1;
  hit.reaction = int8_t(ReactionIndex("KeyHit"));
  hit.reaction_key = 'X';
  ASSERT_TRUE(SaveModeFile(dir_.File("modes/Hit.ini"), {&hit}));
  WriteConf("device=microbit\r\n");
  StartProgram({"--mode", "Hit"});
  ExpectPaused();
  ResumeWithP();

  const int x = XKeysymToKeycode(display_, XK_x);
  ASSERT_TRUE(board_.Press("b"));
  EXPECT_TRUE(WaitFor(5000, [&] { return watch_.Count(KeyPress, x) > 0; }))
      << "B did not hit X" << Seen();
  ASSERT_TRUE(board_.Release("b"));
  EXPECT_TRUE(WaitFor(5000, [&] { return watch_.Count(KeyRelease, x) > 0; }));

  program_.Signal(SIGTERM);
  ExpectStoppedWithThePromptBack();
}

// The v1: no logo, 10 KB of heap. Found with no setting, it gets its own compact script and is
// paused and resumed by turning it face down.
class MicrobitV1E2eTest : public MicrobitE2eTest {
 protected:
  EmulatedMicrobit::Options BoardOptions() const override { return {.model = "v1"}; }

  // Face down (the display to the floor) until the board shows `image`, then face up until the
  // board has read its accelerometer twice more, so that it has seen the turn.
  void TurnOverUntil(std::string_view image) {
    ASSERT_TRUE(board_.SetTilt(0, 0, 1000));
    EXPECT_TRUE(BoardShows(image, 10000)) << Seen();
    const int reads = std::stoi(board_.Control("reads"));
    ASSERT_TRUE(board_.SetTilt(0, 0, -1000));
    EXPECT_TRUE(WaitFor(5000, [&] { return std::stoi(board_.Control("reads")) >= reads + 2; }));
  }
};

TEST_F(MicrobitV1E2eTest, FoundUploadedPausedAndResumedFaceDownAndTilted) {
  WriteConf("");
  WarpPointer(display_, 640, 512);
  StartProgram();
  ExpectPaused();
  EXPECT_EQ(program_.StderrCount("trying the microbit profile on " + board_.Link()), 1) << Seen();
  EXPECT_NE(board_.InputLog().find("os.uname().machine"), std::string::npos);
  EXPECT_NE(board_.InputLog().find("def btn(now):"), std::string::npos) << "the v1's script";
  EXPECT_EQ(board_.InputLog().find("pin_logo"), std::string::npos) << "the v2's script";

  TurnOverUntil(kRunningImage);
  EXPECT_TRUE(StatusShows("Running...", 5000)) << Seen();
  ASSERT_TRUE(board_.SetTilt(400, 0, -900));
  EXPECT_TRUE(WaitFor(15000, [&] { return PointerX(display_) > 1000; })) << PointerX(display_);
  ASSERT_TRUE(board_.SetTilt(-400, 0, -900));
  EXPECT_TRUE(WaitFor(15000, [&] { return PointerX(display_) < 300; })) << PointerX(display_);

  TurnOverUntil(kPausedImage);
  EXPECT_TRUE(StatusShows("Paused!", 5000)) << Seen();
  ResumeWithP();  // the PC's pause key works as with the v2

  program_.Signal(SIGTERM);
  ExpectStoppedWithThePromptBack();
}

// A v1 whose free memory the script does not fit: the window says so, in words.
class MicrobitV1SmallHeapE2eTest : public MicrobitE2eTest {
 protected:
  EmulatedMicrobit::Options BoardOptions() const override { return {.model = "v1", .heap = 2500}; }
};

TEST_F(MicrobitV1SmallHeapE2eTest, TheWindowSaysTheV1IsNotSupported) {
  WriteConf("device=microbit\r\n");
  StartProgram();
  const std::string said = "this micro:bit V1 is not supported";
  EXPECT_TRUE(WaitFor(60000, [&] { return !texts_.Find(said).empty(); })) << Seen();
  EXPECT_EQ(texts_.Find("Error"), "") << "a Python error shown" << Seen();
  EXPECT_EQ(program_.StderrCount("script started"), 0) << Seen();
  program_.Signal(SIGTERM);
  int status = 0;
  ASSERT_TRUE(program_.Ended(10000, &status)) << Seen();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

// Not a check of speed: prints the figures for the record, with no setting (the phone's script
// goes first) and with the micro:bit chosen.
class MicrobitMeasureTest : public MicrobitE2eTest,
                            public ::testing::WithParamInterface<const char*> {};

TEST_P(MicrobitMeasureTest, PlugInToPausedAndTheSampleRate) {
  const std::string port = dir_.File("port");
  WriteConf(GetParam(), port);
  StartProgram();
  // The search runs on a list without the port; then the port appears, as a board plugged in.
  ASSERT_TRUE(WaitFor(10000, [&] { return texts_.Shows("Searching device..."); })) << Seen();
  const auto plugged = Clock::now();
  std::filesystem::create_symlink(board_.Link(), port);
  ASSERT_TRUE(StatusShows("Paused!", 60000)) << Seen();
  const double to_paused = SecondsSince(plugged);
  EXPECT_EQ(board_.Display(), kPausedImage);

  WarpPointer(display_, 640, 512);
  HitKey(display_, XK_p);
  ASSERT_TRUE(StatusShows("Running...", 5000)) << Seen();
  // Round and round, so that every sample moves the pointer.
  ASSERT_EQ(board_.Control("circle 300 2000"), "ok");
  std::this_thread::sleep_for(std::chrono::seconds(2));
  const int before = Motions();
  const auto start = Clock::now();
  std::this_thread::sleep_for(std::chrono::seconds(5));
  const double rate = (Motions() - before) / SecondsSince(start);
  const std::string readout = texts_.Find("samples/s");
  std::printf(
      "micro:bit, conf \"%s\": port appeared -> \"Paused!\" %.2f s; pointer moves %.1f a second; "
      "readout \"%s\"\n",
      Escaped(GetParam()).c_str(), to_paused, rate, readout.c_str());
  RecordProperty("plug_in_to_paused_s", std::to_string(to_paused));
  RecordProperty("pointer_moves_per_s", std::to_string(rate));
  RecordProperty("readout", readout);
  EXPECT_GT(rate, 0) << Seen();

  program_.Signal(SIGTERM);
  ExpectStoppedWithThePromptBack();
}

INSTANTIATE_TEST_SUITE_P(Settings, MicrobitMeasureTest,
                         ::testing::Values("", "device=microbit\r\n"), [](const auto& info) {
                           return std::string(info.index == 0 ? "NoSetting" : "DeviceKey");
                         });

}  // namespace

}  // namespace quorvex
