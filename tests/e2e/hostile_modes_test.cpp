// SPDX-License-Identifier: GPL-3.0-or-later
// A mode folder as a desktop's folder may be: a php.ini, a mode file with a byte-order mark and
// keys in mixed letter case, a link to /dev/zero, a mode of 100,000 rules (about 30 MB) and a
// 64 KB binary file, all named *.ini. The real program starts on it with each saved mode number
// (so start-up selects each list position in turn), reaches "Paused!" with the emulated phone
// and resumes, and is closed by SIGTERM; the window, made in this process on the same kind of
// folder, lists only the mode files, reads the mixed-case one in full, and is clicked through
// every item. Nothing in the folder is written: every file keeps its bytes and its inode (a
// save renames a new file over the old one).

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <QApplication>
#include <QRadioButton>
#include <QTest>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "core/clock.h"
#include "core/stderr_diagnostics.h"
#include "core/vocabularies.h"
#include "gui/main_window.h"
#include "gui/mode_editor.h"
#include "gui/status_mailbox.h"
#include "modes/mode_file.h"
#include "platform/open_input_backend.h"
#include "platform/x11/key_state_x11.h"
#include "session/session_controller.h"
#include "support/emulated_phone.h"
#include "support/recording_tone.h"
#include "support/running_program.h"
#include "support/temp_dir.h"
#include "support/wait_for.h"
#include "support/xvfb.h"

// Xlib's macros must come after every C++ header that uses those words.
#include <X11/keysym.h>

#include "support/vocabulary_index.h"
#include "support/x_keyboard.h"

using namespace quorvex;

namespace {

Akcja KeyRule(const char* phone_key, int vk) {
  Akcja rule;
  rule.action = int8_t(ActionIndex(phone_key));
  rule.action_key = ActionCode(rule.action);
  rule.reaction = int8_t(ReactionIndex("Key"));
  rule.reaction_key = vk;
  return rule;
}

void Replace(std::string& text, std::string_view from, std::string_view to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

std::string ReadBytes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), {});
}

void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// What a file is on disk: its bytes and its inode.
struct Kept {
  std::string bytes;
  ino_t inode = 0;
};

Kept KeptOf(const std::string& path) {
  struct stat info {};
  lstat(path.c_str(), &info);
  return {ReadBytes(path), info.st_ino};
}

// The mode folder, and what each regular file in it held when it was made.
struct HostileFolder {
  std::string dir;
  std::map<std::string, Kept> files;

  explicit HostileFolder(std::string folder) : dir(std::move(folder)) {
    std::filesystem::create_directories(dir);
    WriteBytes(dir + "/php.ini",
               "[PHP]\nmemory_limit = 128M\nerror_reporting = E_ALL & ~E_DEPRECATED\n");

    // Two rules as the program writes them, then a byte-order mark and keys in mixed case.
    const Akcja a = KeyRule("Key5", 'A'), b = KeyRule("Key6", 'B');
    std::string mixed = ModeFileText({&a, &b});
    Replace(mixed, "count:", "Count:");
    Replace(mixed, "action_key=", "Action_key=");
    Replace(mixed, "reaction_tempo=", "REACTION_TEMPO=");
    Replace(mixed, "r_command_line=", "R_Command_Line=");
    WriteBytes(dir + "/Bom.ini", "\xEF\xBB\xBF" + mixed);

    // 100,000 rules, one block of text each.
    const Akcja rule = KeyRule("Key1", 'W');
    const std::string one = ModeFileText({&rule});
    const std::string block = one.substr(one.find("\r\n") + 2);
    std::string big = "count: 100000 \r\n";
    big.reserve(block.size() * 100000 + big.size());
    for (int i = 0; i < 100000; ++i) big += block;
    WriteBytes(dir + "/big.ini", big);

    std::mt19937 random(12345);
    std::string blob(64 * 1024, '\0');
    for (char& c : blob) c = char(random());
    WriteBytes(dir + "/blob.ini", blob);

    std::filesystem::create_symlink("/dev/zero", dir + "/zero.ini");
    for (const char* name : {"php.ini", "Bom.ini", "big.ini", "blob.ini"}) {
      files[name] = KeptOf(dir + "/" + name);
    }
  }

  void ExpectUntouched() const {
    for (const auto& [name, kept] : files) {
      const Kept now = KeptOf(dir + "/" + name);
      EXPECT_EQ(now.inode, kept.inode) << name << " was replaced";
      EXPECT_EQ(now.bytes.size(), kept.bytes.size()) << name << " changed its size";
      EXPECT_TRUE(now.bytes == kept.bytes) << name << " changed its bytes";
    }
    std::error_code ec;
    EXPECT_TRUE(std::filesystem::is_symlink(dir + "/zero.ini", ec));
    EXPECT_EQ(std::filesystem::read_symlink(dir + "/zero.ini", ec), "/dev/zero");
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names,
              (std::vector<std::string>{"Bom.ini", "big.ini", "blob.ini", "php.ini", "zero.ini"}))
        << "files were made or removed in the mode folder";
  }
};

class HostileModesTest : public ::testing::Test {
 public:
  static inline Xvfb* xvfb = nullptr;  // started by main, before the application

 protected:
  void SetUp() override {
    if (xvfb == nullptr || !xvfb->ok()) GTEST_SKIP() << "Xvfb cannot start here";
  }

  TempDir dir_;
};

// The real program, started once for each saved mode number: the positions of the list and
// one past it.
TEST_F(HostileModesTest, ProgramStartsOnEachSavedModeAndLeavesEveryFileAsItWas) {
  HostileFolder folder(dir_.File("modes"));
  EmulatedPhone phone;
  ASSERT_TRUE(phone.Start(40)) << "the emulated phone did not start";
  Display* display = XOpenDisplay(xvfb->display().c_str());
  ASSERT_NE(display, nullptr);
  for (int mode = 0; mode <= 7; ++mode) {
    SCOPED_TRACE("saved mode " + std::to_string(mode));
    std::ofstream(dir_.File("conf.ini"))
        << "[Main]\r\nports=" << phone.Link() << "\r\nmode=" << mode << "\r\nsound=0\r\n";
    RunningProgram program;
    ASSERT_TRUE(program.Start(
        QUORVEX_EXE, {"--verbose", "--config", dir_.File("conf.ini"), "--modes", folder.dir},
        xvfb->display(), dir_.path.string()));
    // "Paused!", then "Running..." on the PC pause key, and a phone key for whatever rules run.
    ASSERT_TRUE(WaitFor(kPatientMs, [&] {
      return program.StderrCount("script started on") == 1 &&
             phone.Control("screen").find("PAUSE") != std::string::npos;
    })) << program.Stderr();
    HitKey(display, XK_p);
    EXPECT_TRUE(WaitFor(kPatientMs,
                        [&] {
                          return phone.Control("screen").find("PAUSE") == std::string::npos &&
                                 program.StderrCount("resumed") == 1;
                        }))
        << phone.Control("screen") << program.Stderr();
    phone.Control("press " + std::to_string(ActionCode(ActionIndex("Key1"))));
    phone.Control("release " + std::to_string(ActionCode(ActionIndex("Key1"))));

    program.Signal(SIGTERM);
    int status = 0;
    ASSERT_TRUE(program.Ended(kPatientMs, &status)) << "the program did not end";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << program.Stderr();
    folder.ExpectUntouched();
  }
  XCloseDisplay(display);
}

// The window on the same kind of folder: what its mode list shows, and that clicking through
// every item writes nothing.
TEST_F(HostileModesTest, WindowListsOnlyTheModeFilesAndWritesNoneOfThem) {
  HostileFolder folder(dir_.File("modes"));
  const std::string conf = dir_.File("conf.ini");
  std::ofstream(conf) << "[Main]\r\nmode=2\r\nsound=0\r\nauto_connect=0\r\n";
  std::string input_name;
  std::unique_ptr<InputBackend> input = OpenInputBackend(&input_name);
  ASSERT_NE(input, nullptr);
  std::unique_ptr<KeyState> key_state = OpenX11KeyState(xvfb->display().c_str());
  std::unique_ptr<KeyState> pause_key_state = OpenX11KeyState(xvfb->display().c_str());
  RecordingTone tone;
  SteadyClock clock;
  NullDiagnostics diag;
  StatusMailbox statuses;
  std::vector<std::string> messages;
  {
    const ProgramSettings settings = LoadProgramSettings(conf);
    SessionController controller(ControllerEnv{tone, *input, *pause_key_state, diag, clock,
                                               [](int) { return std::vector<std::string>{}; }},
                                 ControllerSettingsOf(settings),
                                 [&statuses](const ControllerStatus& s) { statuses.Put(s); });
    MainWindow form(MainWindowEnv{controller, statuses, *key_state, input_name, settings,
                                  folder.dir,
                                  [&](const std::string& title, const std::string& text) {
                                    messages.push_back(title + ": " + text);
                                  }});
    controller.Start();
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));

    QWidget* list = form.findChild<QWidget*>(QStringLiteral("rgMode"));
    ASSERT_NE(list, nullptr);
    const QList<QRadioButton*> items = list->findChildren<QRadioButton*>();
    std::vector<std::string> shown;
    for (QRadioButton* item : items) shown.push_back(item->text().toStdString());
    for (const std::string& text : shown) {
      for (const char* hidden : {"php", "zero", "blob"}) {
        EXPECT_EQ(text.find(hidden), std::string::npos) << text << " is listed as a mode";
      }
    }
    EXPECT_NE(std::find(shown.begin(), shown.end(), "Bom"), shown.end());
    EXPECT_NE(std::find(shown.begin(), shown.end(), "big (too large)"), shown.end());
    EXPECT_EQ(shown.size(), 4u);  // Mouse, LFS and the two mode files

    // The mixed-case file reads in full: its two rules and the empty row after them.
    for (QRadioButton* item : items) {
      if (item->text() != QStringLiteral("Bom")) continue;
      item->click();
      ASSERT_EQ(form.editor->rows().size(), 3u);
      EXPECT_EQ(form.editor->RuleOf(&*std::next(form.editor->rows().begin())).reaction_key, 'B');
    }
    // Every item, and back to the first.
    for (QRadioButton* item : items) item->click();
    items.front()->click();
    QTest::qWait(100);
    form.close();
  }
  EXPECT_TRUE(messages.empty()) << messages.front();
  folder.ExpectUntouched();
}

}  // namespace

// The X server comes first: the application connects to it when it is made.
int main(int argc, char** argv) {
  Xvfb xvfb(1280, 1024);
  if (xvfb.ok()) {
    setenv("DISPLAY", xvfb.display().c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    HostileModesTest::xvfb = &xvfb;
  } else {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
  }
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
