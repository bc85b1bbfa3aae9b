// SPDX-License-Identifier: GPL-3.0-or-later
// The modes of the working folder, offered once for moving into the mode folder.
#include "modes/old_modes.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "modes/ini_file.h"
#include "modes/text_file.h"
#include "support/temp_dir.h"

namespace quorvex {

namespace {

namespace fs = std::filesystem;

constexpr const char* kEmptyMode = "count: 0 \r\n";

TEST(OldModes, OldModesOfTheWorkingFolderAreFoundAndMovedNeverOverAFile) {
  TempDir work, modes;
  const std::string target = modes.File("sub");
  for (const char* name : {"A.ini", "B.INI", "conf.ini", "php.ini"}) {
    ASSERT_TRUE(
        WriteTextFile(work.File(name), std::string(name) == "php.ini" ? "[x]\n" : kEmptyMode));
  }
  EXPECT_TRUE(FindOldModeFiles(work.path.string(), work.path.string()).empty());
  EXPECT_EQ(FindOldModeFiles(work.path.string(), target),
            (std::vector<std::string>{work.File("A.ini"), work.File("B.INI")}));

  EXPECT_EQ(MoveOldModeFile(work.File("A.ini"), target), std::nullopt);
  EXPECT_FALSE(fs::exists(work.File("A.ini")));
  EXPECT_EQ(ReadTextFile(target + "/A.ini"), kEmptyMode);
  ASSERT_TRUE(WriteTextFile(target + "/B.INI", "count: 1 \r\n"));
  EXPECT_NE(MoveOldModeFile(work.File("B.INI"), target), std::nullopt);
  EXPECT_EQ(ReadTextFile(work.File("B.INI")), kEmptyMode);
  EXPECT_EQ(ReadTextFile(target + "/B.INI"), "count: 1 \r\n");
}

TEST(OldModes, OfferedOnceAndRememberedInConfIni) {
  TempDir work, modes, config;
  const std::string conf = config.File("quorvex/conf.ini");
  ASSERT_TRUE(WriteTextFile(work.File("Race.ini"), kEmptyMode));
  EXPECT_EQ(OldModesToOffer(conf, work.path.string(), modes.path.string()),
            std::vector<std::string>{work.File("Race.ini")});
  ASSERT_TRUE(MarkOldModesOffered(conf));
  EXPECT_TRUE(OldModesToOffer(conf, work.path.string(), modes.path.string()).empty());
  EXPECT_TRUE(fs::exists(work.File("Race.ini"))) << "nothing moved without asking";
}

}  // namespace

}  // namespace quorvex
