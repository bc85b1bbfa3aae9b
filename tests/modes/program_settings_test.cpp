// SPDX-License-Identifier: GPL-3.0-or-later
// The settings as one value: read once, the command line laid over them, and saved back with
// what the command line chose left as the file had it.

#include "modes/program_settings.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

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

}  // namespace
}  // namespace quorvex
