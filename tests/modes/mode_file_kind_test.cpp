// SPDX-License-Identifier: GPL-3.0-or-later
// What a file of the mode folder is taken for, and how much of it is read.
#include "modes/mode_file_kind.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "modes/text_file.h"
#include "support/temp_dir.h"

namespace quorvex {

namespace {

namespace fs = std::filesystem;

std::string Rules(int n, int count) {
  std::vector<Akcja> rules(static_cast<size_t>(n));
  std::vector<const Akcja*> pointers;
  for (Akcja& r : rules) {
    r.action = 7;
    pointers.push_back(&r);
  }
  std::string text = ModeFileText(pointers);
  return "count: " + std::to_string(count) + text.substr(text.find(' ', 7));
}

// Keys as another editor may have written them.
std::string MixedCase(std::string s) {
  const std::pair<std::string, std::string> keys[] = {{"count:", "Count:"},
                                                      {"action_key=", "Action_key="},
                                                      {"acc_min=", "ACC_MIN="},
                                                      {"r_command_line=", "R_Command_Line="}};
  for (const auto& [from, to] : keys) s.replace(s.find(from), from.size(), to);
  return s;
}

TEST(ModeFileKind, EachFileIsTakenForWhatReadingItFinds) {
  TempDir dir;
  const std::string one = Rules(1, 1);
  const std::string mixed_case = "\xEF\xBB\xBF  \r\n" + MixedCase(one);
  const struct {
    const char* name;
    std::string text;
    ModeFileKind kind;
    size_t rules;
  } cases[] = {
      {"a mode", one, ModeFileKind::kWhole, 1},
      {"no rules", "count: 0 \r\n", ModeFileKind::kWhole, 0},
      {"byte-order mark and keys in any case", mixed_case, ModeFileKind::kWhole, 1},
      {"a php.ini", "[PHP]\r\nengine = On\r\n", ModeFileKind::kNotAMode, 0},
      {"empty", "", ModeFileKind::kNotAMode, 0},
      {"binary", std::string(65536, '\xFE'), ModeFileKind::kNotAMode, 0},
      {"fewer rules than counted", Rules(1, 2), ModeFileKind::kUnreadable, 2},
      {"cut in a rule", one.substr(0, one.size() - 30), ModeFileKind::kUnreadable, 1},
      {"text after the rules", one + "junk", ModeFileKind::kUnreadable, 1},
      {"more rules than kept", Rules(kMaxModeRules + 1, kMaxModeRules + 1), ModeFileKind::kReadOnly,
       size_t(kMaxModeRules)},
      {"100,000 rules", Rules(100000, 100000), ModeFileKind::kTooLarge, 0},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(WriteTextFile(dir.File("m.ini"), c.text));
    const ModeFileRead read = ReadModeFile(dir.File("m.ini"));
    EXPECT_EQ(read.kind, c.kind) << c.name;
    EXPECT_EQ(read.contents.rules.size(), c.rules) << c.name;
    if (c.kind == ModeFileKind::kWhole && c.rules == 1) {
      EXPECT_EQ(read.contents.rules[0].action, 7) << c.name;
    }
  }
  // The rules kept of a read-only mode are the file's.
  ASSERT_TRUE(WriteTextFile(dir.File("m.ini"), Rules(kMaxModeRules + 1, kMaxModeRules + 1)));
  EXPECT_EQ(ReadModeFile(dir.File("m.ini")).contents.rules.back().action, 7);
}

TEST(ModeFileKind, DevicesAndFifosAreNeverOpenedAndBigFilesOnlyStarted) {
  TempDir dir;
  fs::create_symlink("/dev/zero", dir.path / "zero.ini");
  ASSERT_EQ(mkfifo(dir.File("fifo.ini").c_str(), 0644), 0);
  // A writer on the fifo would see an open; none may come, so none is waited for here.
  for (const char* name : {"zero.ini", "fifo.ini"}) {
    const ModeFileRead read = ReadModeFile(dir.File(name));
    EXPECT_EQ(read.kind, ModeFileKind::kNotAMode) << name;
    EXPECT_EQ(read.reason, "not a regular file") << name;
  }
  const int fd = open(dir.File("fifo.ini").c_str(), O_WRONLY | O_NONBLOCK);
  EXPECT_EQ(fd, -1) << "the fifo had no reader";

  // 8 GB of a sparse file would not fit in memory: only its head is read.
  ASSERT_TRUE(WriteTextFile(dir.File("big.ini"), "count: 1 \r\n"));
  ASSERT_EQ(truncate(dir.File("big.ini").c_str(), off_t(8) << 30), 0);
  EXPECT_EQ(ReadModeFile(dir.File("big.ini")).kind, ModeFileKind::kTooLarge);
  // A missing file is a mode without rules, as a mode whose file went away.
  EXPECT_EQ(ReadModeFile(dir.File("gone.ini")).kind, ModeFileKind::kWhole);
  EXPECT_EQ(ReadModeFile(dir.path.string()).kind, ModeFileKind::kNotAMode);
}

}  // namespace

}  // namespace quorvex
