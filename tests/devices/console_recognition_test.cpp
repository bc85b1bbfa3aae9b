// SPDX-License-Identifier: GPL-3.0-or-later
#include "devices/console_recognition.h"

#include <gtest/gtest.h>

#include <string>

namespace quorvex {

namespace {

using namespace std::string_literals;

TEST(Recognise, TellsTheKindOfDeviceFromWhatItSent) {
  const std::string microbit_banner =
      "MicroPython v2.1.2 on 2023-05-26; micro:bit v2.1.2 with nRF52833";
  struct Case {
    const char* what;
    std::string answer;
    ConsoleKind kind;
    bool prompt;
    std::string banner;
  } cases[] = {
      {"nothing", "", ConsoleKind::kSilent, false, ""},
      {"a starting console's echo", "\r\n", ConsoleKind::kSilent, false, ""},
      {"line ends and blanks only", "\r\n \t\n\r\n", ConsoleKind::kSilent, false, ""},
      {"the phone's console", "\r\n>>> ", ConsoleKind::kPythonConsole, true, ""},
      {"a console that had more to say", "\r\n>>> \r\n>>> ", ConsoleKind::kPythonConsole, true, ""},
      {"a router's command line", "\r\nRouter>", ConsoleKind::kUnknown, false, ""},
      {"a bare '>'", "\r\n>", ConsoleKind::kUnknown, false, ""},
      {"a prompt without its blank", "\r\n>>>", ConsoleKind::kUnknown, false, ""},
      {"a shell", "\r\nuser@host:~$ ", ConsoleKind::kUnknown, false, ""},
      {"line feed first", "\n\r>>> ", ConsoleKind::kUnknown, false, ""},
      {"a micro:bit after a soft reset",
       "MPY: soft reboot\r\n" + microbit_banner +
           "\r\nType \"help()\" for more information.\r\n>>> ",
       ConsoleKind::kMicroPython, false, microbit_banner},
      {"a banner after the prompt", "\r\n>>> \r\n" + microbit_banner + "\r\n>>> ",
       ConsoleKind::kMicroPython, true, microbit_banner},
      {"a banner that is the whole answer", "MicroPython v1.27.0; JS", ConsoleKind::kMicroPython,
       false, "MicroPython v1.27.0; JS"},
      {"a plain stream", "a 12 -5 300\r\na 1 2 3\r\n", ConsoleKind::kPlainStream, false, ""},
      {"joined mid-line", "5 300\r\na 1 2 3\r\n", ConsoleKind::kPlainStream, false, ""},
      {"line feeds only", "a 1 2 3\na -4 5 -6\n", ConsoleKind::kPlainStream, false, ""},
      {"keys and pause between samples", "?\r\nk\n\r\na 0 0 1000\r\nK\n\r\na 1 1 1\r\n",
       ConsoleKind::kPlainStream, false, ""},
      {"an unfinished last line", "a 1 2 3\r\na 4 5", ConsoleKind::kPlainStream, false, ""},
      {"only an unfinished line", "a 1 2", ConsoleKind::kUnknown, false, ""},
      {"a letter in a number", "a 1 x2 3\r\n", ConsoleKind::kUnknown, false, ""},
      {"two numbers", "a 1 2\r\n", ConsoleKind::kUnknown, false, ""},
      {"garbage after samples", "a 1 2 3\r\nhello\r\n", ConsoleKind::kUnknown, false, ""},
      {"only pause notices", "?\r\n?\r\n", ConsoleKind::kUnknown, false, ""},
      {"noise", "\x00\xff\x13 garbage"s, ConsoleKind::kUnknown, false, ""},
  };
  for (const Case& c : cases) {
    const Recognition got = Recognise(c.answer);
    EXPECT_EQ(got.kind, c.kind) << c.what;
    EXPECT_EQ(got.prompt, c.prompt) << c.what;
    EXPECT_EQ(got.banner, c.banner) << c.what;
    EXPECT_EQ(got.excerpt, Escaped(c.answer)) << c.what;
  }
}

TEST(CountSampleLines, CountsCompleteSamplesAndRejectsBrokenLines) {
  struct Case {
    std::string bytes;
    int count;
  } cases[] = {
      {"", 0},
      {"a 1 2 3\r\n", 1},
      {"a -1 -22 -333\r\na 0 0 0\r\na 9 9 9\r\n", 3},
      {"garbage\r\na 1 2 3\r\n", 1},  // the first line may be cut off
      {"garbage", 0},
      {"a 1 2 3\r\nk", 1},  // an unfinished key message
      {"a 1 2 3\r\nkx\r\n", 1},
      {"a 1 2 3\r\nkxy\n", -1},
      {"a 1 2 3\r\n?x\n", -1},
      {"a  1 2 3\r\n", 0},  // the first line may be cut off, and this one is broken
      {"a 1 2 3\r\na  1 2 3\r\n", -1},
      {"a 1 2 3 4\r\na 1 2 3\r\n", 1},
      {"a 1 2 3\r\na 1 2 3 4\r\n", -1},
      {"a 1 2 3\r\na 1 2 3\r\r\n", -1},
      {"a 1 2 3\r\na 1 - 3\r\n", -1},
  };
  for (const Case& c : cases) EXPECT_EQ(CountSampleLines(c.bytes), c.count) << Escaped(c.bytes);
}

TEST(Escaped, ShowsEveryByteAsText) {
  EXPECT_EQ(Escaped("\r\nRouter>"), "\\r\\nRouter>");
  EXPECT_EQ(Escaped("\x00\x7f\x80\xff\t\\"s), "\\x00\\x7f\\x80\\xff\\t\\\\");
  EXPECT_EQ(Escaped(std::string(100, 'x')), std::string(40, 'x')) << "the first 40 bytes";
  EXPECT_EQ(Escaped("abcdef", 3), "abc");
}

}  // namespace

}  // namespace quorvex
