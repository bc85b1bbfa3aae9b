// SPDX-License-Identifier: GPL-3.0-or-later
// The settings as one value: read once, the command line laid over them, and saved back with
// what the command line chose left as the file had it.

#include "modes/program_settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <string>

#include "modes/ini_file.h"
#include "modes/settings.h"
#include "modes/text_file.h"
#include "support/temp_dir.h"

namespace quorvex {
namespace {

// A first start: no settings folder yet. The port where the script started is kept all the same.
TEST(ProgramSettingsTest, TheLastPortIsKeptOnAFirstStartWithoutAFolder) {
  TempDir dir;
  const std::string conf = dir.File("home/.config/quorvex/conf.ini");
  ASSERT_TRUE(SaveLastPort(conf, "/dev/rfcomm0"));
  EXPECT_EQ(LoadProgramSettings(conf).last_port, "/dev/rfcomm0");
  // The settings saved at the end keep it.
  ProgramSettings settings = LoadProgramSettings(conf);
  settings.main.sound = false;
  ASSERT_TRUE(SaveProgramSettings(conf, settings));
  EXPECT_EQ(LoadProgramSettings(conf), settings);
}

// The mark that the old modes were offered is read with the rest, and a save keeps it.
TEST(ProgramSettingsTest, TheOldModesMarkIsReadAndKept) {
  TempDir dir;
  const std::string conf = dir.File("conf.ini");
  EXPECT_FALSE(LoadProgramSettings(conf).old_modes_offered);
  std::ofstream(conf) << "[Main]\r\nold_modes_offered=1\r\n";
  ProgramSettings settings = LoadProgramSettings(conf);
  EXPECT_TRUE(settings.old_modes_offered);
  ASSERT_TRUE(SaveProgramSettings(conf, settings));
  EXPECT_TRUE(LoadProgramSettings(conf).old_modes_offered);
}

TEST(ProgramSettingsTest, ADeviceChosenOnTheCommandLineIsUsedButNotSaved) {
  TempDir dir;
  const std::string conf = dir.File("conf.ini");
  std::ofstream(conf) << "[Main]\r\ndevice=phone\r\n";
  const ProgramSettings file = LoadProgramSettings(conf);
  const struct {
    const char* command_line;
    const char* in_use;
    const char* box_at_end;  // what the Device box shows when the program ends
    const char* saved;
  } cases[] = {
      {"microbit", "microbit", "microbit", "phone"},  // left as the command line chose
      {"microbit", "microbit", "stream", "stream"},   // the user picked another
      {"", "phone", "auto", "auto"},                  // no command line: the box is saved
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command_line);
    const CommandLineSettings command_line{c.command_line};
    ProgramSettings in_use = LaidOver(file, command_line);
    EXPECT_EQ(in_use.window.device, c.in_use);
    in_use.window.device = c.box_at_end;
    ASSERT_TRUE(SaveProgramSettings(conf, ToSave(in_use, file, command_line)));
    EXPECT_EQ(LoadProgramSettings(conf).window.device, c.saved);
    ASSERT_TRUE(SaveProgramSettings(conf, file));
  }
}

// The one reading at start gives every key the meaning that reading it alone gives, and the
// problems that looking at the file alone finds.
TEST(ProgramSettingsTest, OneReadingGivesWhatEachKeyReadAloneGives) {
  TempDir dir;
  const std::string conf = dir.File("conf.ini");
  const std::string overlong(kMaxIniValueBytes + 1, 'p');
  const struct {
    const char* what;
    std::string text;  // empty: no file
  } cases[] = {
      {"no file", ""},
      {"every key",
       "; mine\r\n[Other]\r\nsound=0\r\n[MAIN]\r\nauto_connect=0\r\nsound=0\r\nmouse_smooth=9\r\n"
       "rotateKeys=1\r\nrotate_phoneX=1\r\nrotate_phoneY=1\r\nrotation=180\r\n"
       "lock_rotation=0\r\nmode=3\r\npause_key=Q\r\npause_on=2\r\ncount=5\r\n"
       "mode_name=\" Mine \"\r\nwindow_size=640x480\r\nclose_to_tray=1\r\ndevice=microbit\r\n"
       "device_ports=/dev/pts/*:phone\r\nlast_port=/dev/rfcomm0\r\nold_modes_offered=1\r\n"
       "Mode_Folder=../m\r\nports=/tmp/a*;/tmp/b\r\nbrowser_address=127.0.0.5\r\n"
       "browser_port=8443\r\n"},
      {"first key counts, later section ignored",
       "[Main]\nmode=2\nmode=4\nports=/tmp/first\n[main]\nports=/tmp/second\n"},
      {"overlong values", "[Main]\nports=" + overlong + "\nlast_port=" + overlong + "\nmode=1\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::remove(conf.c_str());
    if (!c.text.empty()) std::ofstream(conf, std::ios::binary) << c.text;
    const ConfIniReading reading = ReadConfIni(conf);
    const ProgramSettings& s = reading.settings;
    EXPECT_EQ(s.main, LoadSettingsFile(conf));
    EXPECT_EQ(s.window, LoadWindowSettings(conf));
    EXPECT_EQ(s.device_ports, ReadDevicePortsSetting(conf));
    EXPECT_EQ(s.last_port, ReadLastPort(conf));
    EXPECT_EQ(s.old_modes_offered, ReadIniString(conf, "Main", "old_modes_offered", "0") != "0");
    EXPECT_EQ(s.mode_folder, ReadIniString(conf, "Main", "mode_folder", ""));
    EXPECT_EQ(s.ports, ReadIniString(conf, "Main", "ports", ""));
    EXPECT_EQ(s.browser_address, ReadIniString(conf, "Main", "browser_address", ""));
    EXPECT_EQ(s.browser_port, ReadIniString(conf, "Main", "browser_port", ""));
    EXPECT_EQ(reading.problems, ConfIniProblems(conf));
    EXPECT_EQ(s, LoadProgramSettings(conf));
    struct stat st {};
    EXPECT_EQ(reading.modified_ns,
              stat(conf.c_str(), &st) == 0
                  ? int64_t{st.st_mtim.tv_sec} * 1000000000 + st.st_mtim.tv_nsec
                  : -1);
  }
  // Spot checks that the table reads what it should.
  std::ofstream(conf, std::ios::binary) << cases[1].text;
  const ProgramSettings s = ReadConfIni(conf).settings;
  EXPECT_EQ(s.main.mode_name, " Mine ");
  EXPECT_EQ(s.main.rotation, 180);
  EXPECT_EQ(s.window.device, "microbit");
  EXPECT_EQ(s.mode_folder, "../m");
  EXPECT_EQ(s.browser_port, "8443");
}

// The settings and the window's keys go in one write of the file, so that a save never keeps
// one part without the other; what it writes is what two saves wrote.
TEST(ProgramSettingsTest, TheSettingsAreSavedInOneWrite) {
  TempDir dir;
  const std::string conf = dir.File("conf.ini");
  const std::string before = "; mine\n[Main]\nports=/tmp/x\nsound=1\n\n[Other]\nk=v\n";
  std::ofstream(conf, std::ios::binary) << before;
  ProgramSettings settings = LoadProgramSettings(conf);
  settings.main.sound = false;
  settings.main.mode_name = "Mine";
  settings.window.width = 640;
  settings.window.height = 480;
  settings.window.device = "stream";
  std::set<int> files_written;
  const FileWriter counting{[&](int fd, const char* data, size_t size) {
    files_written.insert(fd);
    return ::write(fd, data, size);
  }};
  ASSERT_TRUE(SaveProgramSettings(conf, settings, counting));
  EXPECT_EQ(files_written.size(), 1u);
  EXPECT_EQ(LoadProgramSettings(conf), settings);

  const std::string two_saves = dir.File("two.ini");
  std::ofstream(two_saves, std::ios::binary) << before;
  ASSERT_TRUE(SaveSettingsFile(two_saves, settings.main));
  ASSERT_TRUE(SaveWindowSettings(two_saves, settings.window));
  EXPECT_EQ(ReadTextFile(conf), ReadTextFile(two_saves));
}

}  // namespace
}  // namespace quorvex
