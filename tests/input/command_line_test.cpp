// SPDX-License-Identifier: GPL-3.0-or-later
#include "input/command_line.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/emulator.h"
#include "support/temp_dir.h"

namespace quorvex {

namespace {

using Words = std::vector<std::string>;

TEST(SplitCommandLine, SplitsAsAShellWould) {
  const struct {
    const char* text;
    Words words;
  } cases[] = {
      {"", {}},
      {"   \t ", {}},
      {"notepad", {"notepad"}},
      {"  a   b\tc  ", {"a", "b", "c"}},
      {"say 'two words' \"and three more\"", {"say", "two words", "and three more"}},
      {"x'a b'\"c d\"y", {"xa bc dy"}},
      {"'' \"\" e", {"", "", "e"}},
      {R"(a\ b \'c\" d\\)", {"a b", "'c\"", "d\\"}},
      {R"("q\"uote \$HOME \\ \n stays")", {"q\"uote $HOME \\ \\n stays"}},
      {"'single keeps \\ and \" and $x'", {"single keeps \\ and \" and $x"}},
      {"line\\\ncontinued", {"linecontinued"}},
      {"a;b|c && d > e < f $HOME * ~ `id` $(id)",
       {"a;b|c", "&&", "d", ">", "e", "<", "f", "$HOME", "*", "~", "`id`", "$(id)"}},
  };
  for (const auto& c : cases) {
    const auto words = SplitCommandLine(c.text);
    ASSERT_TRUE(words.has_value()) << c.text;
    EXPECT_EQ(*words, c.words) << c.text;
  }
}

TEST(SplitCommandLine, AnOpenQuoteIsNoCommand) {
  for (const char* text : {"say 'open", "say \"open", "say \"open\\\""}) {
    EXPECT_FALSE(SplitCommandLine(text).has_value()) << text;
  }
}

// Children of this process that have ended but were not reaped.
int Zombies() {
  int zombies = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    // pid (comm) state ppid ...: the command may hold blanks, so read after the last ')'.
    std::istringstream rest(line.substr(line.rfind(')') + 1));
    char state = 0;
    int ppid = 0;
    rest >> state >> ppid;
    if (ppid == getpid() && state == 'Z') ++zombies;
  }
  return zombies;
}

bool WaitFor(const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

TEST(CommandRunner, StartsTheProgramWithItsWordsAndReapsIt) {
  CommandRunner commands;
  TempDir dir;
  const std::string quoted = dir.File("with space 'q'");
  const std::string literal = dir.File("a;b>$HOME");
  const std::string command =
      "touch \"" + quoted + "\" " + dir.File("a\\;b\\>\\$HOME") + " " + dir.File("c;d");
  ASSERT_TRUE(commands.Start(nullptr, command));
  ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(dir.File("c;d")); }));
  EXPECT_TRUE(std::filesystem::exists(quoted));
  EXPECT_TRUE(std::filesystem::exists(literal));
  // Nothing was read as a separator or a redirection.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path),
                          std::filesystem::directory_iterator()),
            3);
  EXPECT_TRUE(WaitFor([] { return Zombies() == 0; }));
}

TEST(CommandRunner, FailuresAreResults) {
  CommandRunner commands;
  for (const char* text : {"", "   ", "echo 'open"}) {
    EXPECT_EQ(commands.Start(nullptr, text).outcome, CommandStart::kNoCommand) << text;
  }
}

TEST(CommandRunner, AProgramThatCannotStartIsAFailure) {
  if (UnderEmulator()) GTEST_SKIP() << "QEMU's posix_spawn does not report a failed exec";
  CommandRunner commands;
  for (const char* text : {"/no/such/program-quorvex", "no-such-program-quorvex arg"}) {
    EXPECT_EQ(commands.Start(nullptr, text).outcome, CommandStart::kFailed) << text;
  }
}

// Live (not ended) children of this process.
int LiveChildren() {
  int live = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    std::istringstream rest(line.substr(line.rfind(')') + 1));
    char state = 0;
    int ppid = 0;
    rest >> state >> ppid;
    if (ppid == getpid() && state != 'Z') ++live;
  }
  return live;
}

int Threads() {
  return int(std::distance(std::filesystem::directory_iterator("/proc/self/task"),
                           std::filesystem::directory_iterator()));
}

TEST(CommandRunner, AnOwnerStartsNothingWhileItsChildRuns) {
  CommandRunner runner;
  const int threads = Threads();
  const int a = 0, b = 0;  // two rules
  int started_a = 0, started_b = 0, most_live = 0;
  // Fired as fast as the loop goes for a second, as an axis rule at its top rate would be.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
  while (std::chrono::steady_clock::now() < until) {
    started_a += bool(runner.Start(&a, "sleep 0.3"));
    started_b += bool(runner.Start(&b, "sleep 0.3"));
    EXPECT_LE(runner.Running(&a), 1u);
    EXPECT_LE(runner.Running(&b), 1u);
    most_live = std::max(most_live, LiveChildren());
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_LE(most_live, 2);
  // One start a run of 0.3 s: the next starts once the reaper has seen the child end.
  for (const int started : {started_a, started_b}) {
    EXPECT_GE(started, 2);
    EXPECT_LE(started, 4);
  }
  EXPECT_EQ(Threads(), threads);  // no thread a child
  EXPECT_TRUE(WaitFor([&] { return runner.Running() == 0; }));
  EXPECT_TRUE(WaitFor([] { return Zombies() == 0 && LiveChildren() == 0; }));
}

TEST(CommandRunner, ChildrenWithoutOwnerAreNotBoundAndAllAreReaped) {
  CommandRunner runner;
  for (int i = 0; i < 20; ++i) ASSERT_TRUE(runner.Start(nullptr, "sleep 0.2"));
  EXPECT_EQ(runner.Running(), 20u);
  for (int i = 0; i < 20; ++i) ASSERT_TRUE(runner.Start(nullptr, "true"));
  EXPECT_TRUE(WaitFor([&] { return runner.Running() == 0; }));
  EXPECT_TRUE(WaitFor([] { return Zombies() == 0 && LiveChildren() == 0; }));
}

TEST(CommandRunner, AFailedStartLeavesTheOwnerFree) {
  if (UnderEmulator()) GTEST_SKIP() << "QEMU's posix_spawn does not report a failed exec";
  CommandRunner runner;
  const int rule = 0;
  const CommandStart missing = runner.Start(&rule, "no-such-program-quorvex");
  EXPECT_EQ(missing.outcome, CommandStart::kFailed);
  EXPECT_EQ(missing.reason, "No such file or directory");
  EXPECT_EQ(runner.Start(&rule, "echo 'open").outcome, CommandStart::kNoCommand);
  EXPECT_EQ(runner.Running(&rule), 0u);
  EXPECT_TRUE(runner.Start(&rule, "true"));
  EXPECT_TRUE(WaitFor([&] { return runner.Running() == 0; }));
}

}  // namespace

}  // namespace quorvex
