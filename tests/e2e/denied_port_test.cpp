// SPDX-License-Identifier: GPL-3.0-or-later
// The real program told by --port to use a port that the user may not open: --verbose says why
// and the fix, to join the port's group and log in again, with the guide, as the window does.
// Root may open any port, so then the program runs as nobody and the port belongs to dialout.

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <string>
#include <vector>

#include "support/patience.h"
#include "support/pty_pair.h"
#include "support/running_program.h"
#include "support/temp_dir.h"
#include "support/wait_for.h"
#include "support/xvfb.h"

namespace quorvex {
namespace {

TEST(DeniedPortTest, VerboseSaysToJoinThePortsGroupWithTheGuide) {
  Xvfb xvfb;
  if (!xvfb.ok()) GTEST_SKIP() << "no Xvfb here";
  PtyPair port;
  std::vector<std::string> as_user;
  std::string group;
  if (geteuid() == 0) {
    const struct group* dialout = getgrnam("dialout");
    ASSERT_NE(dialout, nullptr);
    ASSERT_EQ(chown(port.path.c_str(), 0, dialout->gr_gid), 0);
    ASSERT_EQ(chmod(port.path.c_str(), 0660), 0);
    as_user = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
    group = "dialout";
  } else {
    struct stat info {};
    ASSERT_EQ(stat(port.path.c_str(), &info), 0);
    const struct group* owner = getgrgid(info.st_gid);
    ASSERT_NE(owner, nullptr);
    group = owner->gr_name;
    ASSERT_EQ(chmod(port.path.c_str(), 0), 0);
  }
  TempDir dir;
  // The program's own user writes its settings and modes here.
  ASSERT_EQ(chmod(dir.path.c_str(), 0777), 0);
  std::ofstream(dir.File("conf.ini")) << "[Main]\r\nsound=0\r\n";
  RunningProgram program;
  ASSERT_TRUE(program.Start(QUORVEX_EXE,
                            {"--verbose", "--port", port.path, "--config", dir.File("conf.ini"),
                             "--modes", dir.File("modes")},
                            xvfb.display(), dir.path.string(), as_user));
  const std::string advice =
      port.path + ": permission denied: join the " + group + " group, then log in again (guide: ";
  EXPECT_TRUE(WaitFor(kPatientMs, [&] { return program.StderrCount(advice) > 0; }))
      << program.Stderr();
  EXPECT_NE(program.Stderr().find("permissions.md)"), std::string::npos) << program.Stderr();
  // Said once, not at every try.
  EXPECT_TRUE(WaitFor(kPatientMs, [&] {
    return program.StderrCount("cannot open " + port.path) >= 2;
  })) << program.Stderr();
  EXPECT_EQ(program.StderrCount(advice), 1) << program.Stderr();
  program.Signal(SIGTERM);
  int status = 0;
  EXPECT_TRUE(program.Ended(kPatientMs, &status)) << program.Stderr();
}

}  // namespace
}  // namespace quorvex
