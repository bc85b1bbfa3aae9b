// SPDX-License-Identifier: GPL-3.0-or-later
// A mode name is accepted only where its file can really be saved, temporary file included.
#include "modes/mode_name.h"

#include <gtest/gtest.h>

#include <string>

#include "core/akcja.h"
#include "modes/mode_file.h"
#include "support/temp_dir.h"

namespace quorvex {

namespace {

TEST(ModeName, NamesAreRefusedWithTheirReason) {
  const struct {
    std::string name;
    ModeNameProblem problem;
  } cases[] = {
      {"User1", ModeNameProblem::kNone},
      {"", ModeNameProblem::kNotAFileName},
      {".", ModeNameProblem::kNotAFileName},
      {"..", ModeNameProblem::kNotAFileName},
      {"conf", ModeNameProblem::kNotAFileName},
      {"a/b", ModeNameProblem::kNotAFileName},
      {std::string("a\0b", 3), ModeNameProblem::kNotAFileName},
      {std::string(kMaxModeNameBytes, 'n'), ModeNameProblem::kNone},
      {std::string(kMaxModeNameBytes + 1, 'n'), ModeNameProblem::kTooLong},
      {std::string(251, 'n'), ModeNameProblem::kTooLong},
  };
  for (const auto& c : cases) EXPECT_EQ(CheckModeName(c.name), c.problem) << c.name;
}

// The limit is the file system's: the longest name saves, one byte more would not.
TEST(ModeName, TheLongestNameSavesAndOneMoreByteWouldNot) {
  TempDir dir;
  Akcja rule;
  const std::string longest(kMaxModeNameBytes, 'n');
  EXPECT_TRUE(SaveModeFile(dir.File(longest + ".ini"), {&rule}));
  const SaveResult longer = SaveModeFile(dir.File(longest + "n.ini"), {&rule});
  ASSERT_FALSE(longer);
  EXPECT_EQ(longer.error->reason, "File name too long");
}

}  // namespace

}  // namespace quorvex
