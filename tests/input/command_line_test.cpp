#include "input/command_line.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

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

TEST(RunCommandLine, StartsTheProgramWithItsWordsAndReapsIt) {
  TempDir dir;
  const std::string quoted = dir.File("with space 'q'");
  const std::string literal = dir.File("a;b>$HOME");
  const std::string command =
      "touch \"" + quoted + "\" " + dir.File("a\\;b\\>\\$HOME") + " " + dir.File("c;d");
  ASSERT_TRUE(RunCommandLine(command));
  ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(dir.File("c;d")); }));
  EXPECT_TRUE(std::filesystem::exists(quoted));
  EXPECT_TRUE(std::filesystem::exists(literal));
  // Nothing was read as a separator or a redirection.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path),
                          std::filesystem::directory_iterator()),
            3);
  EXPECT_TRUE(WaitFor([] { return Zombies() == 0; }));
}

TEST(RunCommandLine, FailuresAreResults) {
  EXPECT_FALSE(RunCommandLine(""));
  EXPECT_FALSE(RunCommandLine("   "));
  EXPECT_FALSE(RunCommandLine("echo 'open"));
  EXPECT_FALSE(RunCommandLine("/no/such/program-quorvex"));
  EXPECT_FALSE(RunCommandLine("no-such-program-quorvex arg"));
}

}  // namespace

}  // namespace quorvex
