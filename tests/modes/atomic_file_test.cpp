// SPDX-License-Identifier: GPL-3.0-or-later
// Saves that fail or are killed half way leave the old file whole.
#include "modes/atomic_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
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

// Starts a save in a child that writes half of kNew and then waits to be killed; returns its pid
// once the temporary file exists.
pid_t StartStalledSave(const std::string& path) {
  int ready[2];
  if (pipe(ready) != 0) return -1;
  const pid_t child = fork();
  if (child == 0) {
    const FileWriter stalling{[&](int fd, const char* data, size_t size) -> ssize_t {
      const ssize_t n = ::write(fd, data, size / 2);
      (void)!::write(ready[1], "x", 1);
      for (;;) pause();
      return n;
    }};
    SaveFileAtomically(path, kNew, stalling);
    _exit(0);
  }
  char byte;
  const bool started = child > 0 && read(ready[0], &byte, 1) == 1;
  close(ready[0]);
  close(ready[1]);
  return started ? child : -1;
}

void KillAndReap(pid_t pid) {
  kill(pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
}

std::vector<std::string> TempFiles(const TempDir& dir) {
  std::vector<std::string> temps;
  for (const std::string& name : Files(dir)) {
    if (name.find(".tmp-") != std::string::npos) temps.push_back(name);
  }
  return temps;
}

TEST(AtomicFile, TemporaryFilesOfKilledSavesAreRemovedButNotThoseOfASaveUnderWay) {
  TempDir dir;
  ASSERT_TRUE(WriteTextFile(dir.File("conf.ini"), kOld));
  // Names like ours that are none of ours stay: another program's, or no regular file.
  for (const char* other : {".conf.ini.tmp-12345", "conf.ini.tmp-abcdef", ".conf.ini.tmp-ab_def"}) {
    ASSERT_TRUE(WriteTextFile(dir.File(other), "x"));
  }
  fs::create_directory(dir.path / ".dir.tmp-abcdef");

  const pid_t killed = StartStalledSave(dir.File("conf.ini"));
  ASSERT_GT(killed, 0);
  KillAndReap(killed);
  const pid_t running = StartStalledSave(dir.File("conf.ini"));
  ASSERT_GT(running, 0);
  ASSERT_EQ(TempFiles(dir).size(), 6u);

  // While a save holds the folder, nothing is removed: its file cannot be told from the stale.
  std::vector<std::string> said;
  const auto report = [&said](const std::string& text) { said.push_back(text); };
  RemoveStaleSaves(dir.path.string(), report);
  EXPECT_EQ(TempFiles(dir).size(), 6u);
  EXPECT_TRUE(said.empty());

  KillAndReap(running);
  RemoveStaleSaves(dir.path.string(), report);
  EXPECT_EQ(TempFiles(dir), (std::vector<std::string>{".conf.ini.tmp-12345", ".conf.ini.tmp-ab_def",
                                                      ".dir.tmp-abcdef", "conf.ini.tmp-abcdef"}));
  EXPECT_EQ(said.size(), 2u);
  EXPECT_EQ(ReadTextFile(dir.File("conf.ini")), kOld);
}

TEST(AtomicFile, ASaveThatMeetsARemovalOfStaleFilesGoesThroughWhenItEnds) {
  TempDir dir;
  ASSERT_TRUE(WriteTextFile(dir.File("m.ini"), kOld));
  // Another instance's removal holds the folder's lock for a moment.
  const int folder = open(dir.path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(folder, 0);
  ASSERT_EQ(flock(folder, LOCK_EX), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(folder);  // the lock belongs to the parent's descriptor, not to this copy of it
    _exit(SaveFileAtomically(dir.File("m.ini"), kNew) ? 0 : 1);
  }
  // The save cannot pass the lock: the file stays as it was until the lock is given up.
  EXPECT_EQ(ReadTextFile(dir.File("m.ini")), kOld);
  close(folder);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(ReadTextFile(dir.File("m.ini")), kNew);
}

// A private copy of the null device: the system's own is never a test's target.
bool MakeNullDevice(const std::string& path) {
  return mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
}

TEST(AtomicFile, OnlyARegularFileIsReplaced) {
  TempDir dir;
  ASSERT_EQ(mkfifo(dir.File("fifo").c_str(), 0644), 0);
  fs::create_symlink(dir.File("fifo"), dir.path / "to_fifo");
  std::vector<std::string> targets = {"fifo", "to_fifo"};
  const bool device = MakeNullDevice(dir.File("null"));
  if (device) {
    fs::create_symlink(dir.File("null"), dir.path / "to_null");
    targets.insert(targets.end(), {"null", "to_null"});
  }
  for (const std::string& name : targets) {
    const SaveResult saved = SaveFileAtomically(dir.File(name), kNew);
    ASSERT_FALSE(saved) << name;
    EXPECT_EQ(saved.error->path, dir.File(name));
    EXPECT_NE(saved.error->reason.find("not a regular file"), std::string::npos)
        << saved.error->reason;
  }
  EXPECT_TRUE(fs::is_fifo(dir.path / "fifo"));
  EXPECT_TRUE(fs::is_symlink(dir.path / "to_fifo"));
  EXPECT_TRUE(TempFiles(dir).empty());
  if (!device) GTEST_SKIP() << "mknod refused here: the device cases did not run";
  struct stat st {};
  ASSERT_EQ(stat(dir.File("null").c_str(), &st), 0);
  EXPECT_TRUE(S_ISCHR(st.st_mode));
  EXPECT_EQ(st.st_rdev, makedev(1, 3));
  EXPECT_TRUE(fs::is_symlink(dir.path / "to_null"));
}

TEST(AtomicFile, ASavePastTheFileSizeLimitIsAFailedSaveNotAKill) {
  TempDir dir;
  ASSERT_TRUE(WriteTextFile(dir.File("m.ini"), kOld));
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    IgnoreFileSizeSignal();
    const rlimit limit{4096, 4096};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(3);
    const SaveResult saved = SaveFileAtomically(dir.File("m.ini"), kNew);
    _exit(!saved && saved.error->reason == std::strerror(EFBIG) ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "killed by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(ReadTextFile(dir.File("m.ini")), kOld);
  EXPECT_TRUE(TempFiles(dir).empty());
}

}  // namespace

}  // namespace quorvex
