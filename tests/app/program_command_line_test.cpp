// SPDX-License-Identifier: GPL-3.0-or-later
// The command line ends the program early and plainly: --help and --version with status 0,
// every usage error with status 2 and a line naming the fault, before anything else starts.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <fstream>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "support/temp_dir.h"

namespace quorvex {
namespace {

CommandLine Parse(const std::vector<std::string>& args) {
  int argc = 1;
  char name[] = "quorvex";
  char* argv[] = {name, nullptr};
  // The help text names the program through the application object.
  QCoreApplication app(argc, argv);
  QStringList arguments{QStringLiteral("quorvex")};
  for (const std::string& arg : args) arguments << QString::fromStdString(arg);
  return ParseCommandLine(arguments);
}

void Touch(const std::string& path) {
  std::ofstream(path) << "[Settings]\n";
}

struct Case {
  std::vector<std::string> args;
  int code;
  std::string says;  // a part of the text printed
};

TEST(CommandLine, EndsEarlyWithTheRightStatus) {
  TempDir dir;
  Touch(dir.File("conf.ini"));
  Touch(dir.File("a_file"));
  const std::string file_as_folder = dir.File("a_file") + "/conf.ini";
  const std::vector<Case> cases = {
      {{"--help"}, kExitOk, "--device"},
      {{"-h"}, kExitOk, "--config"},
      {{"--version"}, kExitOk, "quorvex "},
      {{"--toaster"}, kExitUsage, "toaster"},
      {{"-x"}, kExitUsage, "x"},
      {{"--port"}, kExitUsage, "port"},
      {{"--port", ""}, kExitUsage, "--port needs a value"},
      {{"--device", "toaster"}, kExitUsage, "not 'toaster'"},
      {{"--device", ""}, kExitUsage, "--device needs a value"},
      {{"--listen", "192.168.1.23:80"}, kExitUsage, "not '192.168.1.23:80'"},
      {{"--listen", "192.168.1.23:65536"}, kExitUsage, "--listen takes"},
      {{"--listen", "phone.local"}, kExitUsage, "--listen takes"},
      {{"--listen", "192.168.1.23:"}, kExitUsage, "--listen takes"},
      {{"--listen", "192.168.1.23", "--listen", "127.0.0.1"}, kExitUsage, "more than once"},
      {{"--listen", ""}, kExitUsage, "--listen needs a value"},
      {{"--mode", "Mouse", "--mode", "LFS mouse"}, kExitUsage, "more than once"},
      {{"extra"}, kExitUsage, "unexpected argument 'extra'"},
      {{"--verbose", "--", "extra"}, kExitUsage, "unexpected argument 'extra'"},
      {{"--config", dir.path.string()}, kExitUsage, "is a folder"},
      {{"--config", file_as_folder}, kExitUsage, "is not a folder"},
      {{"--config", file_as_folder + "/deeper"}, kExitUsage, "is not a folder"},
      {{"--modes", dir.File("a_file")}, kExitUsage, "is not a folder"},
      {{"--modes", file_as_folder}, kExitUsage, "is not a folder"},
  };
  for (const Case& c : cases) {
    std::string joined;
    for (const std::string& arg : c.args) joined += arg + " ";
    SCOPED_TRACE(joined);
    const CommandLine line = Parse(c.args);
    EXPECT_TRUE(line.done);
    EXPECT_EQ(line.exit_code, c.code);
    EXPECT_NE(line.text.find(c.says), std::string::npos) << line.text;
    if (c.code == kExitUsage) {
      // One line for the fault, one for where to look.
      EXPECT_EQ(line.text.rfind("quorvex: ", 0), 0u) << line.text;
      EXPECT_NE(line.text.find("--help"), std::string::npos) << line.text;
    }
  }
}

TEST(CommandLine, AcceptsWhatCanBeUsed) {
  TempDir dir;
  Touch(dir.File("conf.ini"));
  // Files and folders that do not exist yet are made by the first save.
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"--verbose", "--device", "microbit", "--port", "/dev/ttyACM0", "--mode", "LFS mouse"},
      {"--config", dir.File("conf.ini"), "--modes", dir.path.string()},
      {"--config", dir.File("new/deeper/conf.ini"), "--modes", dir.File("new/modes")},
      {"--config=" + dir.File("conf.ini"), "--device=stream"},
      {"--device", "browser", "--listen", "192.168.1.23"},
      {"--device=browser", "--listen=127.0.0.9:1025"},
  };
  for (const auto& args : cases) {
    const CommandLine line = Parse(args);
    EXPECT_FALSE(line.done) << line.text;
  }
  const CommandLine line =
      Parse({"--verbose", "--device", "phone", "--port", "/dev/rfcomm0", "--mode", "User1",
             "--config", dir.File("conf.ini"), "--modes", dir.File("modes")});
  EXPECT_TRUE(line.options.verbose);
  EXPECT_EQ(line.options.device, "phone");
  EXPECT_EQ(line.options.port, "/dev/rfcomm0");
  EXPECT_EQ(line.options.mode, "User1");
  EXPECT_EQ(line.options.config, dir.File("conf.ini"));
  EXPECT_EQ(line.options.modes, dir.File("modes"));
}

// Permission bits bind every user but root, for whom these folders take writes.
TEST(CommandLine, RefusesFilesItMayNotUse) {
  if (geteuid() == 0) GTEST_SKIP() << "root may write anywhere";
  TempDir dir;
  const std::string locked = dir.File("locked");
  ASSERT_EQ(mkdir(locked.c_str(), 0700), 0);
  Touch(locked + "/conf.ini");
  const std::string unreadable = dir.File("unreadable.ini");
  Touch(unreadable);
  ASSERT_EQ(chmod(unreadable.c_str(), 0200), 0);
  ASSERT_EQ(chmod(locked.c_str(), 0500), 0);
  const std::vector<Case> cases = {
      {{"--config", unreadable}, kExitUsage, "cannot read"},
      {{"--config", locked + "/conf.ini"}, kExitUsage, "permission denied"},
      {{"--config", locked + "/new/conf.ini"}, kExitUsage, "permission denied"},
      {{"--modes", locked}, kExitUsage, "permission denied"},
      {{"--modes", locked + "/modes"}, kExitUsage, "permission denied"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back());
    const CommandLine line = Parse(c.args);
    EXPECT_TRUE(line.done);
    EXPECT_EQ(line.exit_code, c.code);
    EXPECT_NE(line.text.find(c.says), std::string::npos) << line.text;
  }
  chmod(locked.c_str(), 0700);
}

}  // namespace
}  // namespace quorvex
