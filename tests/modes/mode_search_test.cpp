// SPDX-License-Identifier: GPL-3.0-or-later
#include "modes/mode_search.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "modes/text_file.h"
#include "support/temp_dir.h"

namespace quorvex {

namespace {

namespace fs = std::filesystem;

constexpr const char* kEmptyMode = "count: 0 \r\n";

TEST(ModeSearch, ListsModeFilesByNameWithoutRegardToCase) {
  TempDir dir;
  for (const char* name : {"conf.ini", "User1.ini", "beta.INI", "Alpha.ini", "alpha.ini",
                           "notes.txt", "ini", "x.ini.bak", "Conf.ini", "user10.Ini"}) {
    ASSERT_TRUE(WriteTextFile(dir.File(name), kEmptyMode));
  }
  std::filesystem::create_directory(dir.path / "folder.ini");
  EXPECT_EQ(FindModeNames(dir.path.string()),
            (std::vector<std::string>{"Alpha", "alpha", "beta", "Conf", "User1", "user10"}));
}

TEST(ModeSearch, OnlyModeFilesAreListedAndWhyOthersAreNotIsSaid) {
  TempDir dir;
  ASSERT_TRUE(WriteTextFile(dir.File("php.ini"), "[PHP]\nengine = On\nshort_open_tag = Off\n"));
  ASSERT_TRUE(WriteTextFile(dir.File("empty.ini"), ""));
  ASSERT_TRUE(WriteTextFile(dir.File("Bom.ini"), "\xEF\xBB\xBF\r\n  COUNT: 0 \r\n"));
  ASSERT_TRUE(WriteTextFile(dir.File("binary.ini"), std::string(65536, '\x01')));
  fs::create_symlink("/dev/zero", dir.path / "zero.ini");
  ASSERT_EQ(mkfifo(dir.File("fifo.ini").c_str(), 0644), 0);
  fs::create_symlink(dir.File("Bom.ini"), dir.path / "Linked.ini");  // links are followed
  std::vector<std::string> said;
  const auto names =
      FindModeNames(dir.path.string(), [&](std::string_view text) { said.emplace_back(text); });
  EXPECT_EQ(names, (std::vector<std::string>{"Bom", "Linked"}));
  const auto reason_of = [&](const std::string& file) {
    for (const std::string& s : said) {
      if (s.starts_with(file + " ")) return s.substr(s.find(": ") + 2);
    }
    return std::string("(nothing said)");
  };
  EXPECT_EQ(reason_of("zero.ini"), "not a regular file");
  EXPECT_EQ(reason_of("fifo.ini"), "not a regular file");
  EXPECT_EQ(reason_of("php.ini"), "not a mode file");
  EXPECT_EQ(reason_of("binary.ini"), "not a mode file");
}

TEST(ModeSearch, AModeIsListedOnceAndFoundUnderItsOwnFileName) {
  TempDir dir;
  ASSERT_TRUE(WriteTextFile(dir.File("Game.INI"), kEmptyMode));
  EXPECT_EQ(FindModeNames(dir.path.string()), std::vector<std::string>{"Game"});
  EXPECT_EQ(ModeFilePath(dir.path.string(), "Game"), dir.File("Game.INI"));
  EXPECT_EQ(ModeFilePath(dir.path.string(), "game"), dir.File("game.ini"));
  EXPECT_EQ(ModeFilePath(dir.path.string(), "User4"), dir.File("User4.ini"));
  // Both spellings on disk: one item, and the exact ".ini" is the mode's file.
  ASSERT_TRUE(WriteTextFile(dir.File("Game.ini"), kEmptyMode));
  EXPECT_EQ(FindModeNames(dir.path.string()), std::vector<std::string>{"Game"});
  EXPECT_EQ(ModeFilePath(dir.path.string(), "Game"), dir.File("Game.ini"));
}

TEST(ModeSearch, NothingInAnEmptyOrMissingFolder) {
  TempDir dir;
  EXPECT_TRUE(FindModeNames(dir.path.string()).empty());
  EXPECT_TRUE(FindModeNames(dir.File("missing")).empty());
  ASSERT_TRUE(WriteTextFile(dir.File("conf.ini"), "[Main]\r\n"));
  EXPECT_TRUE(FindModeNames(dir.path.string()).empty());
}

}  // namespace

}  // namespace quorvex
