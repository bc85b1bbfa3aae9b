// SPDX-License-Identifier: GPL-3.0-or-later
// Where conf.ini and the modes are found, under a temporary HOME and XDG folders.
#include "modes/paths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "modes/text_file.h"
#include "support/temp_dir.h"

namespace quorvex {

namespace {

namespace fs = std::filesystem;

class PathsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("HOME", home.path.c_str(), 1);
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("XDG_DATA_HOME");
  }
  TempDir home;
  TempDir exe;  // the program's folder
};

TEST_F(PathsTest, DesktopFoldersWithTheirDefaultsAndOverrides) {
  const std::string h = home.path.string();
  const struct {
    const char* name;
    const char* config_home;  // null: unset
    const char* data_home;
    PathOverrides overrides;
    std::string conf_ini, modes;
  } cases[] = {
      {"defaults under HOME",
       nullptr,
       nullptr,
       {},
       h + "/.config/quorvex/conf.ini",
       h + "/.local/share/quorvex/modes"},
      {"XDG folders",
       "/x/config",
       "/x/data",
       {},
       "/x/config/quorvex/conf.ini",
       "/x/data/quorvex/modes"},
      {"a relative XDG folder is ignored",
       "rel",
       "",
       {},
       h + "/.config/quorvex/conf.ini",
       h + "/.local/share/quorvex/modes"},
      {"--config and --modes",
       "/x/config",
       "/x/data",
       {"/etc/q.ini", "/srv/modes"},
       "/etc/q.ini",
       "/srv/modes"},
  };
  for (const auto& c : cases) {
    c.config_home ? setenv("XDG_CONFIG_HOME", c.config_home, 1) : unsetenv("XDG_CONFIG_HOME");
    c.data_home ? setenv("XDG_DATA_HOME", c.data_home, 1) : unsetenv("XDG_DATA_HOME");
    const ProgramPaths p = ResolvePaths(c.overrides, exe.path.string());
    EXPECT_EQ(p.conf_ini, c.conf_ini) << c.name;
    EXPECT_EQ(p.modes_dir, c.modes) << c.name;
    EXPECT_FALSE(p.portable) << c.name;
  }
  EXPECT_FALSE(fs::exists(home.path / ".config")) << "nothing is made before a save";
}

TEST_F(PathsTest, TheModeFolderKeyOfConfIni) {
  const std::string conf = home.File(".config/quorvex/conf.ini");
  fs::create_directories(fs::path(conf).parent_path());
  ASSERT_TRUE(WriteTextFile(conf, "[Main]\r\nmode_folder=../demo modes\r\n"));
  EXPECT_EQ(ResolvePaths({}, exe.path.string()).modes_dir, home.File(".config/demo modes"));
  ASSERT_TRUE(WriteTextFile(conf, "[Main]\r\nmode_folder=/abs/m\r\n"));
  EXPECT_EQ(ResolvePaths({}, exe.path.string()).modes_dir, "/abs/m");
  EXPECT_EQ(ResolvePaths({"", "/cli"}, exe.path.string()).modes_dir, "/cli");
}

TEST_F(PathsTest, APortableConfIniIsUsedWhereItsFolderTakesWrites) {
  ASSERT_TRUE(WriteTextFile(exe.File("conf.ini"), "[Main]\r\n"));
  ProgramPaths p = ResolvePaths({}, exe.path.string());
  EXPECT_TRUE(p.portable);
  EXPECT_EQ(p.conf_ini, exe.File("conf.ini"));
  EXPECT_EQ(p.modes_dir, exe.path.string());
  EXPECT_EQ(std::distance(fs::directory_iterator(exe.path), {}), 1) << "the probe file is gone";

  // Under root a folder's permission bits prove nothing; /proc takes no file whoever asks, and
  // a path through a file takes none either.
  EXPECT_FALSE(FolderTakesWrites("/proc"));
  EXPECT_FALSE(FolderTakesWrites(exe.File("conf.ini")));

  // --config wins over the portable file.
  p = ResolvePaths({"/etc/q.ini", ""}, exe.path.string());
  EXPECT_FALSE(p.portable);
  EXPECT_EQ(p.conf_ini, "/etc/q.ini");
}

}  // namespace

}  // namespace quorvex
