#include "modes/mode_search.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "modes/text_file.h"
#include "support/temp_dir.h"

namespace quorvex {

namespace {

TEST(ModeSearch, ListsModeFilesByNameWithoutRegardToCase) {
  TempDir dir;
  for (const char* name : {"conf.ini", "User1.ini", "beta.INI", "Alpha.ini", "alpha.ini",
                           "notes.txt", "ini", "x.ini.bak", "Conf.ini", "user10.Ini"}) {
    ASSERT_TRUE(WriteTextFile(dir.File(name), ""));
  }
  std::filesystem::create_directory(dir.path / "folder.ini");
  EXPECT_EQ(
      FindModeNames(dir.path.string()),
      (std::vector<std::string>{"Alpha", "alpha", "beta", "Conf", "folder", "User1", "user10"}));
}

TEST(ModeSearch, NothingInAnEmptyOrMissingFolder) {
  TempDir dir;
  EXPECT_TRUE(FindModeNames(dir.path.string()).empty());
  EXPECT_TRUE(FindModeNames(dir.File("missing")).empty());
  ASSERT_TRUE(WriteTextFile(dir.File("conf.ini"), "[Main]\r\n"));
  EXPECT_TRUE(FindModeNames(dir.path.string()).empty());
}

TEST(ModeSearch, ModeFilePath) {
  TempDir dir;
  EXPECT_EQ(ModeFilePath(dir.path.string(), "User4"), dir.File("User4.ini"));
}

}  // namespace

}  // namespace quorvex
