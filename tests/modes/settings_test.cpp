// SPDX-License-Identifier: GPL-3.0-or-later
#include "modes/settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "modes/ini_file.h"
#include "modes/paths.h"
#include "modes/text_file.h"
#include "support/temp_dir.h"

namespace quorvex {

namespace {

TEST(Settings, EveryDefaultWithoutAFile) {
  TempDir dir;
  const Settings s = LoadSettingsFile(dir.File("conf.ini"));
  EXPECT_TRUE(s.auto_connect);
  EXPECT_TRUE(s.sound);
  EXPECT_EQ(s.mouse_smooth, 4);
  EXPECT_FALSE(s.rotateKeys);
  EXPECT_FALSE(s.rotate_phoneX);
  EXPECT_FALSE(s.rotate_phoneY);
  EXPECT_EQ(s.rotation, 90);
  EXPECT_TRUE(s.lock_rotation);
  EXPECT_EQ(s.mode, 0);
  EXPECT_EQ(s.pause_key, 80);
  EXPECT_EQ(s.pause_on, 0);
  EXPECT_EQ(s.count, 0);
  EXPECT_EQ(s, Settings{});
}

TEST(Settings, WritesThirteenKeysInOrderIntoANewFile) {
  TempDir dir;
  Settings s;
  s.auto_connect = false;
  s.mouse_smooth = 2;
  s.rotate_phoneY = true;
  s.rotation = 270;
  s.mode = 3;
  s.pause_key = 'Q';
  s.pause_on = 5;
  s.count = 2;
  s.mode_name = "Racing";
  ASSERT_TRUE(SaveSettingsFile(dir.File("conf.ini"), s));
  EXPECT_EQ(ReadTextFile(dir.File("conf.ini")),
            "[Main]\r\nauto_connect=0\r\nsound=1\r\nmouse_smooth=2\r\nrotateKeys=0\r\n"
            "rotate_phoneX=0\r\nrotate_phoneY=1\r\nrotation=270\r\nlock_rotation=1\r\nmode=3\r\n"
            "pause_key=Q\r\npause_on=5\r\ncount=2\r\nmode_name=Racing\r\n");
  EXPECT_EQ(LoadSettingsFile(dir.File("conf.ini")), s);
}

TEST(Settings, RoundTripOfEveryKey) {
  TempDir dir;
  Settings s;
  s.auto_connect = false;
  s.sound = false;
  s.mouse_smooth = 5;
  s.rotateKeys = true;
  s.rotate_phoneX = true;
  s.rotate_phoneY = true;
  s.rotation = 0;
  s.lock_rotation = false;
  s.mode = -1;
  s.pause_key = 0;
  s.pause_on = 27;
  s.count = 12;
  s.mode_name = " Two words ";
  ASSERT_TRUE(SaveSettingsFile(dir.File("conf.ini"), s));
  EXPECT_EQ(LoadSettingsFile(dir.File("conf.ini")), s);
}

TEST(Settings, SavingKeepsUnknownKeysCommentsAndOrder) {
  TempDir dir;
  const std::string before =
      "; written by hand\n"
      "[Other]\n"
      "sound=keep me\n"
      "\n"
      "[main]\n"
      "ports=/tmp/phone*;/dev/rfcomm0\n"
      "  Sound = 0\n"
      "; between keys\n"
      "MODE=1\n"
      "\n"
      "[Last]\n"
      "x=y";
  ASSERT_TRUE(WriteTextFile(dir.File("conf.ini"), before));
  Settings loaded = LoadSettingsFile(dir.File("conf.ini"));
  EXPECT_FALSE(loaded.sound);  // key names match without regard to case, and [main] is "Main"
  EXPECT_EQ(loaded.mode, 1);
  loaded.mode = 2;
  ASSERT_TRUE(SaveSettingsFile(dir.File("conf.ini"), loaded));
  EXPECT_EQ(ReadTextFile(dir.File("conf.ini")),
            "; written by hand\n"
            "[Other]\n"
            "sound=keep me\n"
            "\n"
            "[main]\n"
            "ports=/tmp/phone*;/dev/rfcomm0\n"
            "  Sound=0\n"
            "; between keys\n"
            "MODE=2\n"
            "auto_connect=1\n"
            "mouse_smooth=4\n"
            "rotateKeys=0\n"
            "rotate_phoneX=0\n"
            "rotate_phoneY=0\n"
            "rotation=90\n"
            "lock_rotation=1\n"
            "pause_key=P\n"
            "pause_on=0\n"
            "count=0\n"
            "mode_name=\n"
            "\n"
            "[Last]\n"
            "x=y");
}

TEST(Settings, ValuesThatAreNotNumbersReadAsDefaults) {
  const struct {
    const char* text;
    Settings expected;
  } cases[] = {
      {"[Main]\r\nmouse_smooth=abc\r\nrotation=12x\r\nmode=\r\n", {}},
      {"[Main]\r\nsound=no\r\nauto_connect=0x1\r\n", {}},
      {"[Main]\r\nsound=0\r\nlock_rotation=-3\r\nrotation= +180 \r\nmode=99999999999\r\n",
       [] {
         Settings s;
         s.sound = false;
         s.lock_rotation = true;
         s.rotation = 180;
         return s;
       }()},
      {"[Main]\r\nrotateKeys=2\r\nrotate_phoneX=\"1\"\r\npause_on=+-1\r\n",
       [] {
         Settings s;
         s.rotateKeys = true;
         s.rotate_phoneX = true;
         return s;
       }()},
  };
  TempDir dir;
  for (const auto& c : cases) {
    ASSERT_TRUE(WriteTextFile(dir.File("conf.ini"), c.text));
    EXPECT_EQ(LoadSettingsFile(dir.File("conf.ini")), c.expected) << c.text;
  }
}

TEST(Settings, PauseKeyIsTheCodeOfItsFirstCharacter) {
  const struct {
    std::string value_line;
    uint8_t code;
  } cases[] = {
      {"pause_key=p\r\n", 112},     {"pause_key=\r\n", 0}, {"pause_key=\xBA\r\n", 186},
      {"pause_key=Pause\r\n", 'P'}, {"other=1\r\n", 'P'},  // missing: the default
  };
  TempDir dir;
  for (const auto& c : cases) {
    ASSERT_TRUE(WriteTextFile(dir.File("conf.ini"), "[Main]\r\n" + c.value_line));
    EXPECT_EQ(LoadSettingsFile(dir.File("conf.ini")).pause_key, c.code) << c.value_line;
  }
}

TEST(Settings, EveryPauseKeyCodeComesBack) {
  // Blank characters are quoted so they survive trimming; only a line feed cannot be stored.
  TempDir dir;
  for (int code = 0; code < 256; ++code) {
    Settings s;
    s.pause_key = static_cast<uint8_t>(code);
    ASSERT_TRUE(SaveSettingsFile(dir.File("conf.ini"), s));
    EXPECT_EQ(LoadSettingsFile(dir.File("conf.ini")).pause_key, code == '\n' ? 0 : code) << code;
  }
}

TEST(Settings, AnUnreadableFileIsLeftAlone) {
  TempDir dir;
  std::filesystem::create_directory(dir.path / "folder.ini");
  EXPECT_EQ(LoadSettingsFile(dir.File("folder.ini")), Settings{});
  EXPECT_FALSE(SaveSettingsFile(dir.File("folder.ini"), Settings{}));

  if (geteuid() == 0) GTEST_SKIP() << "root reads every file";
  ASSERT_TRUE(WriteTextFile(dir.File("conf.ini"), "[Main]\r\nsound=0\r\nmine=1\r\n"));
  ASSERT_EQ(chmod(dir.File("conf.ini").c_str(), 0200), 0);
  EXPECT_EQ(LoadSettingsFile(dir.File("conf.ini")), Settings{});
  EXPECT_FALSE(SaveSettingsFile(dir.File("conf.ini"), Settings{}));
  ASSERT_EQ(chmod(dir.File("conf.ini").c_str(), 0600), 0);
  EXPECT_EQ(ReadTextFile(dir.File("conf.ini")), "[Main]\r\nsound=0\r\nmine=1\r\n");
}

// A portable conf.ini is looked for in the program's own folder.
TEST(Settings, TheProgramsFolderIsThatOfItsExecutable) {
  char exe[4096] = {};
  ASSERT_GT(readlink("/proc/self/exe", exe, sizeof exe - 1), 0);
  const std::string program = exe;
  EXPECT_EQ(ExecutableDir(), program.substr(0, program.rfind('/')));
}

TEST(IniFile, ReadsOneKeyWithADefault) {
  const IniFile ini = ParseIni(
      "top=no section\r\n[A]\r\nk = v \r\nq='quoted'\r\nempty=\r\n;k=comment\r\n[B]\r\nk=b\r\n"
      "[a]\r\nk=second A\r\n");
  EXPECT_EQ(IniGet(ini, "a", "K"), "v");
  EXPECT_EQ(IniGet(ini, "A", "q"), "quoted");
  EXPECT_EQ(IniGet(ini, "A", "empty"), "");
  EXPECT_EQ(IniGet(ini, "B", "k"), "b");
  EXPECT_EQ(IniGet(ini, "A", "top"), std::nullopt);
  EXPECT_EQ(IniGet(ini, "C", "k"), std::nullopt);
  EXPECT_EQ(IniGet(ini, "A", ";k"), std::nullopt);

  TempDir dir;
  EXPECT_EQ(ReadIniString(dir.File("none.ini"), "A", "k", "dflt"), "dflt");
  ASSERT_TRUE(WriteTextFile(dir.File("x.ini"), IniText(ini)));
  EXPECT_EQ(ReadIniString(dir.File("x.ini"), "B", "k", "dflt"), "b");
  EXPECT_EQ(ReadIniString(dir.File("x.ini"), "B", "zz", "dflt"), "dflt");
}

TEST(IniFile, WritesOneKeyInPlace) {
  const struct {
    const char* name;
    const char* before;
    const char* section;
    const char* key;
    const char* value;
    const char* after;
  } cases[] = {
      {"replaces, keeping the line end", "[S]\nk=1\r\nz=2", "s", "K", "9", "[S]\nk=9\r\nz=2"},
      {"appends to its section", "[S]\r\na=1\r\n\r\n[T]\r\n", "S", "b", "2",
       "[S]\r\na=1\r\nb=2\r\n\r\n[T]\r\n"},
      {"appends after a last line without line end", "[S]\na=1", "S", "b", "2", "[S]\na=1\nb=2\n"},
      {"appends the section", "x=1\n", "New", "k", "v", "x=1\n[New]\nk=v\n"},
      {"new file", "", "Main", "k", "v", "[Main]\r\nk=v\r\n"},
      {"quotes blanks at the ends", "[S]\r\n", "S", "k", " ", "[S]\r\nk=\" \"\r\n"},
      {"drops line feeds", "[S]\r\n", "S", "k", "a\nb", "[S]\r\nk=ab\r\n"},
  };
  for (const auto& c : cases) {
    IniFile ini = ParseIni(c.before);
    IniSet(ini, c.section, c.key, c.value);
    EXPECT_EQ(IniText(ini), c.after) << c.name;
  }
}

// Keys written together come out byte for byte as each written in turn, in the cases where the
// order of the edits shows: a key given twice, and a last line without its line feed that is
// both rewritten and followed by a new key.
TEST(IniFile, KeysWrittenTogetherComeOutAsWrittenInTurn) {
  const struct {
    const char* name;
    const char* before;
  } files[] = {
      {"no file", ""},
      {"a last line with a carriage return alone", "\r\n.\n[main]\n\nsound=-6\r"},
      {"a last line without line end", "[Main]\nports=/dev/x"},
      {"blank lines after the section", "[MAIN]\r\nsound=1\r\n\r\n\r\n[Other]\r\nk=v\r\n"},
      {"the section twice", "[Main]\nsound=1\n[main]\nnew_key=9\n"},
  };
  const IniKeyValues keys = {
      {"ports", "/tmp/a"}, {"sound", "0"}, {"Ports", "x"}, {"new_key", " y "}, {"NEW_KEY", "z"}};
  for (const auto& f : files) {
    IniFile together = ParseIni(f.before);
    IniSetAll(together, "Main", keys);
    IniFile in_turn = ParseIni(f.before);
    for (const auto& [key, value] : keys) IniSet(in_turn, "Main", key, value);
    EXPECT_EQ(IniText(together), IniText(in_turn)) << f.name;
    EXPECT_EQ(IniGet(together, "main", "PORTS"), "x") << f.name;
    EXPECT_EQ(IniGet(together, "main", "new_key"), "z") << f.name;
  }
}

TEST(IniFile, ValuesReadBackAsWritten) {
  const char* values[] = {"", "plain", " lead", "trail\t", "\"q\"", "'x'", "\"", "a=b", "\r"};
  for (const char* v : values) {
    IniFile ini = ParseIni("[S]\r\nk=old\r\n");
    IniSet(ini, "S", "k", v);
    EXPECT_EQ(IniGet(ParseIni(IniText(ini)), "S", "k"), v) << v;
  }
}

TEST(IniFile, WriteIniStringCreatesAndUpdatesAFile) {
  TempDir dir;
  ASSERT_TRUE(WriteIniString(dir.File("a.ini"), "Main", "ports", "/tmp/p*"));
  ASSERT_TRUE(WriteIniString(dir.File("a.ini"), "Main", "sound", "0"));
  ASSERT_TRUE(WriteIniString(dir.File("a.ini"), "MAIN", "Ports", "/dev/x"));
  EXPECT_EQ(ReadTextFile(dir.File("a.ini")), "[Main]\r\nports=/dev/x\r\nsound=0\r\n");
}

TEST(ReadPortPatterns, ReadsTheKeyOfSectionMain) {
  TempDir dir;
  const std::string conf = dir.File("conf.ini");
  struct Case {
    std::string text;
    std::vector<std::string> patterns;
  } cases[] = {
      {"[Main]\r\nports=/tmp/phone;/dev/pts/*\r\n", {"/tmp/phone", "/dev/pts/*"}},
      {"[main]\nPorts = a ; b ;; \n", {"a", "b"}},
      {"[Main]\nports=\" /x;/y \"\n", {"/x", "/y"}},
      {"[Other]\nports=x\n[Main]\nsound=1\nports=y\nports=z\n", {"y"}},
      {"[Main]\nsound=1\n[Other]\nports=x\n", {}},
      {"[Main]\n;ports=x\nportsx=y\n", {}},
      {"[Main]\n[no header\nports='a;b'\n", {"a", "b"}},
      {"[Main]\nports=\n", {}},
      {"ports=x\n", {}},
  };
  for (const Case& c : cases) {
    std::ofstream(conf, std::ios::binary | std::ios::trunc) << c.text;
    EXPECT_EQ(ReadPortPatterns(conf), c.patterns) << c.text;
  }
  EXPECT_TRUE(ReadPortPatterns(dir.File("missing.ini")).empty());
}

TEST(LastPort, WrittenInPlaceAndReadBack) {
  TempDir dir;
  const std::string conf = dir.File("conf.ini");
  EXPECT_EQ(ReadLastPort(conf), "") << "never written";
  std::ofstream(conf, std::ios::binary) << "; mine\r\n[Main]\r\nports=/tmp/p*\r\nsound=0\r\n";
  ASSERT_TRUE(WriteLastPort(conf, "/dev/rfcomm0"));
  ASSERT_TRUE(WriteLastPort(conf, "/dev/ttyACM0"));
  EXPECT_EQ(ReadLastPort(conf), "/dev/ttyACM0");
  EXPECT_EQ(ReadTextFile(conf),
            "; mine\r\n[Main]\r\nports=/tmp/p*\r\nsound=0\r\nlast_port=/dev/ttyACM0\r\n");
  ASSERT_TRUE(SaveSettingsFile(conf, LoadSettingsFile(conf)));
  EXPECT_EQ(ReadLastPort(conf), "/dev/ttyACM0") << "the settings' save keeps it";
}

TEST(DeviceKeys, ReadAsWrittenAndKeptByTheSettingsSave) {
  TempDir dir;
  const std::string conf = dir.File("conf.ini");
  EXPECT_EQ(ReadDeviceSetting(conf), "") << "no file";
  EXPECT_EQ(ReadDevicePortsSetting(conf), "");
  const std::string text =
      "[Other]\ndevice=stream\n[main]\nDevice = microbit \n"
      "device_ports=\"/dev/pts/*:phone;/tmp/q*:stream\"\nsound=0\n";
  std::ofstream(conf, std::ios::binary) << text;
  EXPECT_EQ(ReadDeviceSetting(conf), "microbit");
  EXPECT_EQ(ReadDevicePortsSetting(conf), "/dev/pts/*:phone;/tmp/q*:stream");
  ASSERT_TRUE(SaveSettingsFile(conf, LoadSettingsFile(conf)));
  EXPECT_EQ(ReadDeviceSetting(conf), "microbit") << "the settings' save keeps it";
  EXPECT_EQ(ReadDevicePortsSetting(conf), "/dev/pts/*:phone;/tmp/q*:stream");
}

// A first start with an empty home: every writer of conf.ini makes the folders it needs.
TEST(ConfIni, EverySaveMakesTheFoldersItNeeds) {
  TempDir dir;
  const std::string first = dir.File("home/.config/quorvex/conf.ini");
  ASSERT_TRUE(WriteLastPort(first, "/dev/rfcomm0"));
  EXPECT_EQ(ReadLastPort(first), "/dev/rfcomm0");
  const std::string second = dir.File("other/home/conf.ini");
  ASSERT_TRUE(SaveWindowSettings(second, WindowSettings{}));
  const std::string third = dir.File("third/home/conf.ini");
  ASSERT_TRUE(SaveSettingsFile(third, Settings{}));
  for (const std::string& path : {first, second, third}) {
    EXPECT_TRUE(std::filesystem::is_regular_file(path)) << path;
  }
}

bool MakeNullDevice(const std::string& path) {
  return mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
}

// What a hostile or damaged conf.ini is, and the words the user reads about it.
struct Hostile {
  std::string name;
  std::function<bool(const TempDir&, const std::string& conf)> make;  // false: cannot be made here
  std::string said;
};

std::vector<Hostile> HostileFiles() {
  namespace fs = std::filesystem;
  return {
      {"a link to /dev/zero",
       [](const TempDir&, const std::string& conf) {
         fs::create_symlink("/dev/zero", conf);
         return true;
       },
       "not a regular file"},
      {"a link to /dev/urandom",
       [](const TempDir&, const std::string& conf) {
         fs::create_symlink("/dev/urandom", conf);
         return true;
       },
       "not a regular file"},
      {"a fifo",
       [](const TempDir&, const std::string& conf) { return mkfifo(conf.c_str(), 0644) == 0; },
       "not a regular file"},
      {"a folder",
       [](const TempDir&, const std::string& conf) { return fs::create_directory(conf); },
       "not a regular file"},
      {"a link to a private null device",
       [](const TempDir& dir, const std::string& conf) {
         if (!MakeNullDevice(dir.File("null"))) return false;
         fs::create_symlink(dir.File("null"), conf);
         return true;
       },
       "not a regular file"},
      {"over 1 MiB",
       [](const TempDir&, const std::string& conf) {
         std::ofstream(conf, std::ios::binary) << "[Main]\nsound=0\n;" << std::string(1 << 20, 'x');
         return true;
       },
       "larger than"},
  };
}

// What it is now: its type, its device numbers and its size, to see that nothing was written.
std::string Identity(const std::string& path) {
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0) return "missing";
  std::string id = std::to_string(st.st_mode) + ":" + std::to_string(st.st_rdev) + ":" +
                   std::to_string(st.st_size);
  if (S_ISLNK(st.st_mode) && stat(path.c_str(), &st) == 0) {
    id += "->" + std::to_string(st.st_mode) + ":" + std::to_string(st.st_rdev);
  }
  return id;
}

TEST(ConfIni, AHostileFileIsNeitherReadToItsEndNorWrittenOver) {
  std::vector<std::string> skipped;
  for (const Hostile& h : HostileFiles()) {
    TempDir dir;
    const std::string conf = dir.File("conf.ini");
    if (!h.make(dir, conf)) {
      skipped.push_back(h.name + " (mknod refused)");
      continue;
    }
    const std::string before = Identity(conf);
    // Each read returns at once with the defaults: none blocks on a fifo or reads a device.
    EXPECT_EQ(LoadSettingsFile(conf), Settings{}) << h.name;
    EXPECT_EQ(LoadWindowSettings(conf), WindowSettings{}) << h.name;
    EXPECT_TRUE(ReadPortPatterns(conf).empty()) << h.name;
    EXPECT_EQ(ReadLastPort(conf), "") << h.name;
    std::string why;
    EXPECT_FALSE(LoadIniFile(conf, &why)) << h.name;
    EXPECT_NE(why.find(h.said), std::string::npos) << h.name << ": " << why;

    // Every writer refuses, with the reason, and leaves it as it was.
    for (const SaveResult& saved :
         {SaveSettingsFile(conf, Settings{}), SaveWindowSettings(conf, WindowSettings{}),
          WriteLastPort(conf, "/dev/rfcomm0")}) {
      ASSERT_FALSE(saved) << h.name;
      EXPECT_NE(saved.error->Text().find(h.said), std::string::npos) << saved.error->Text();
    }
    EXPECT_EQ(Identity(conf), before) << h.name;
    const std::vector<std::string> problems = ConfIniProblems(conf);
    ASSERT_EQ(problems.size(), 1u) << h.name;
    EXPECT_TRUE(problems[0].starts_with("The settings cannot be kept: " + conf)) << problems[0];
    EXPECT_NE(problems[0].find(h.said), std::string::npos) << problems[0];
  }
  if (!skipped.empty()) GTEST_SKIP() << "not tried: " << skipped.front();
}

TEST(ConfIni, AReadOnlyFileIsReadAndLeftAsItIs) {
  for (const mode_t mode : {0444, 0000}) {
    TempDir dir;
    const std::string conf = dir.File("conf.ini");
    const std::string text = "[Main]\r\nsound=0\r\n";
    ASSERT_TRUE(WriteTextFile(conf, text));
    ASSERT_EQ(chmod(conf.c_str(), mode), 0);
    if (mode == 0000 && geteuid() != 0) {
      EXPECT_NE(ConfIniProblems(conf).at(0).find("cannot be read"), std::string::npos);
    } else {
      EXPECT_FALSE(LoadSettingsFile(conf).sound);
      EXPECT_EQ(ConfIniProblems(conf),
                std::vector<std::string>{"The settings cannot be kept: " + conf + " is read-only"});
    }
    const SaveResult saved = SaveSettingsFile(conf, Settings{});
    ASSERT_FALSE(saved);
    EXPECT_FALSE(WriteLastPort(conf, "/dev/rfcomm0"));
    struct stat st {};
    ASSERT_EQ(stat(conf.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, mode);
    ASSERT_EQ(chmod(conf.c_str(), 0600), 0);
    EXPECT_EQ(ReadTextFile(conf), text);
  }
}

// Root writes into any folder, so the folder's case runs as an ordinary user in a child.
TEST(ConfIni, AFolderThatTakesNoWritesIsSaid) {
  TempDir dir;
  std::filesystem::create_directory(dir.path / "ro");
  const std::string conf = dir.File("ro/conf.ini");
  ASSERT_TRUE(WriteTextFile(conf, "[Main]\r\nsound=0\r\n"));
  ASSERT_EQ(chmod(dir.path.c_str(), 0755), 0);
  ASSERT_EQ(chmod(conf.c_str(), 0644), 0);
  ASSERT_EQ(chmod(dir.File("ro").c_str(), 0555), 0);
  const std::string missing = dir.File("ro/sub/conf.ini");
  int out[2];
  ASSERT_EQ(pipe(out), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(3);
    std::string said;
    for (const std::string& path : {conf, missing}) {
      for (const std::string& p : ConfIniProblems(path)) said += p + "\n";
    }
    (void)!write(out[1], said.data(), said.size());
    _exit(0);
  }
  close(out[1]);
  std::string said;
  char buf[4096];
  for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;) said.append(buf, size_t(n));
  close(out[0]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(said, "The settings cannot be kept: the folder " + dir.File("ro") + " of " + conf +
                      " does not take writes\n" + "The settings cannot be kept: " + missing +
                      " cannot be made: " + dir.File("ro") + " does not take writes\n");
  chmod(dir.File("ro").c_str(), 0755);
}

TEST(ConfIni, ValuesPastTheLimitAreRefusedByName) {
  TempDir dir;
  const std::string conf = dir.File("conf.ini");
  const std::string longest(kMaxIniValueBytes, 'p');
  std::ofstream(conf, std::ios::binary)
      << "[Other]\nlong=" << std::string(5000, 'o')
      << "\n[Main]\nports=" << std::string(900000, 'x') << "\nlast_port=" << longest
      << "\nmode_name=\"" << longest << "\"\nsound=0\nPorts=/x\n";
  EXPECT_TRUE(ReadPortPatterns(conf).empty()) << "the first key counts, and it is refused";
  EXPECT_EQ(ReadLastPort(conf), longest) << "the longest value is still read";
  EXPECT_EQ(LoadSettingsFile(conf).mode_name, longest);
  EXPECT_EQ(ConfIniProblems(conf),
            std::vector<std::string>{conf + ": the value of \"ports\" is longer than " +
                                     std::to_string(kMaxIniValueBytes) + " bytes and is not used"});
  // Saves keep the refused value's line as it was.
  ASSERT_TRUE(WriteLastPort(conf, "/dev/rfcomm0"));
  EXPECT_NE(ReadTextFile(conf)->find("ports=" + std::string(900000, 'x') + "\n"),
            std::string::npos);
}
}  // namespace

}  // namespace quorvex
