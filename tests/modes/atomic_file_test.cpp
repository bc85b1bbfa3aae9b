// SPDX-License-Identifier: GPL-3.0-or-later
// Saves that fail or are killed half way leave the old file whole.
#include "modes/atomic_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "modes/ini_file.h"
#include "modes/mode_file.h"
#include "modes/settings.h"
#include "modes/text_file.h"
#include "support/temp_dir.h"

namespace quorvex {

namespace {

namespace fs = std::filesystem;

const std::string kOld = "count: 0 \r\n";
const std::string kNew = std::string(100000, 'n');

// Writes half of what it is given, then fails as a full disk does.
FileWriter FailingHalfWay() {
  return {[](int fd, const char* data, size_t size) -> ssize_t {
    if (size < kNew.size()) {
      errno = ENOSPC;
      return -1;
    }
    return ::write(fd, data, size / 2);
  }};
}

std::vector<std::string> Files(const TempDir& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir.path)) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(AtomicFile, ReplacesTheFileKeepingItsPermissionsAndLinks) {
  TempDir dir;
  ASSERT_TRUE(WriteTextFile(dir.File("m.ini"), kOld));
  ASSERT_EQ(chmod(dir.File("m.ini").c_str(), 0600), 0);
  fs::create_symlink(dir.File("m.ini"), dir.path / "link.ini");
  ASSERT_TRUE(SaveFileAtomically(dir.File("link.ini"), kNew));
  EXPECT_TRUE(fs::is_symlink(dir.path / "link.ini"));
  EXPECT_EQ(ReadTextFile(dir.File("m.ini")), kNew);
  struct stat st {};
  ASSERT_EQ(stat(dir.File("m.ini").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(Files(dir), (std::vector<std::string>{"link.ini", "m.ini"}));
}

TEST(AtomicFile, AFailedSaveNamesTheFileAndTheReasonAndKeepsTheOldFile) {
  TempDir dir;
  ASSERT_TRUE(WriteTextFile(dir.File("m.ini"), kOld));
  ASSERT_TRUE(WriteTextFile(dir.File("plain"), "x"));
  const struct {
    const char* name;
    std::string path;
    FileWriter writer;
    std::string reason;
  } cases[] = {
      // A folder that runs through a regular file fails even for root.
      {"path through a file", dir.File("plain/m.ini"), SystemFileWriter(), "Not a directory"},
      {"full disk half way", dir.File("m.ini"), FailingHalfWay(), "No space left on device"},
      {"a folder in the way", dir.path.string(), SystemFileWriter(), "Is a directory"},
  };
  for (const auto& c : cases) {
    const SaveResult r = SaveFileAtomically(c.path, kNew, c.writer);
    ASSERT_FALSE(r) << c.name;
    EXPECT_EQ(r.error->path, c.path) << c.name;
    EXPECT_EQ(r.error->reason, c.reason) << c.name;
    EXPECT_EQ(r.error->Text(), "Cannot save " + c.path + ": " + c.reason) << c.name;
    EXPECT_EQ(ReadTextFile(dir.File("m.ini")), kOld) << c.name;
    EXPECT_EQ(Files(dir), (std::vector<std::string>{"m.ini", "plain"})) << "no temporary left";
  }
  // The mode file and conf.ini saves take the same path and report the same way.
  Akcja rule;
  EXPECT_EQ(SaveModeFile(dir.File("plain/a.ini"), {&rule}).error->reason, "Not a directory");
  EXPECT_EQ(SaveSettingsFile(dir.File("plain/conf.ini"), Settings{}).error->reason,
            "Not a directory");
  EXPECT_EQ(WriteIniString(dir.File("m.ini"), "Main", "k", "v", FailingHalfWay()).error->reason,
            "No space left on device");
  EXPECT_EQ(ReadTextFile(dir.File("m.ini")), kOld);
}

// A save killed while it writes: the child's writer writes half, tells the parent, and waits to
// be killed.
TEST(AtomicFile, AKillDuringTheSaveLeavesTheOldFileWhole) {
  TempDir dir;
  ASSERT_TRUE(WriteTextFile(dir.File("m.ini"), kOld));
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const FileWriter blocking{[&](int fd, const char* data, size_t size) -> ssize_t {
      const ssize_t n = ::write(fd, data, size / 2);
      (void)!::write(ready[1], "x", 1);
      for (;;) pause();
      return n;
    }};
    SaveFileAtomically(dir.File("m.ini"), kNew, blocking);
    _exit(0);
  }
  char byte;
  ASSERT_EQ(read(ready[0], &byte, 1), 1);
  ASSERT_EQ(kill(child, SIGKILL), 0);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFSIGNALED(status));
  close(ready[0]);
  close(ready[1]);
  EXPECT_EQ(ReadTextFile(dir.File("m.ini")), kOld);
  // What the killed save left is a hidden file that no search takes for a mode.
  for (const std::string& name : Files(dir)) {
    if (name != "m.ini") {
      EXPECT_TRUE(name.starts_with(".m.ini.tmp-")) << name;
    }
  }
  // The next save goes through whole.
  ASSERT_TRUE(SaveFileAtomically(dir.File("m.ini"), kNew));
  EXPECT_EQ(ReadTextFile(dir.File("m.ini")), kNew);
}

}  // namespace

}  // namespace quorvex
