// SPDX-License-Identifier: GPL-3.0-or-later
// A user mode from start to end, under a private X server: the window (in this process, on the
// xcb platform) with the real serial link to the emulated phone and the real XTest backend. The
// mode is made in the editor, its PC keys captured from real key events of the X server, saved by
// leaving it, shown again from its file, and then its rules are fired by the phone's keys; the
// keys they make are watched on a window of our own that has the input focus.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/clock.h"
#include "core/input_backend.h"
#include "core/stderr_diagnostics.h"
#include "core/vocabularies.h"
#include "gui/control_pair.h"
#include "gui/main_window.h"
#include "gui/mode_editor.h"
#include "gui/status_mailbox.h"
#include "modes/key_names.h"
#include "modes/mode_file.h"
#include "modes/settings.h"
#include "platform/open_input_backend.h"
#include "platform/x11/key_state_x11.h"
#include "serial/list_ports.h"
#include "session/session_controller.h"
#include "support/emulated_phone.h"
#include "support/patience.h"
#include "support/recording_tone.h"
#include "support/temp_dir.h"
#include "support/vocabulary_index.h"
#include "support/xvfb.h"

// Xlib's macros (None, Bool, KeyPress) must come after every C++ header that uses those words.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include "support/x_fake_input_watch.h"

using namespace quorvex;

namespace {

constexpr int kVkF5 = 0x74;
constexpr int kVkA = 'A';

// Waits with the window's events running, as the program's own loop would.
bool WaitFor(int ms, const std::function<bool()>& done) {
  return QTest::qWaitFor(done, ms);
}

class UserModeTest : public ::testing::Test {
 public:
  static inline Xvfb* xvfb = nullptr;  // started by main, before the application

 protected:
  void SetUp() override {
    if (xvfb == nullptr || !xvfb->ok()) GTEST_SKIP() << "Xvfb cannot start here";
    ASSERT_TRUE(phone_.Start(40)) << "the emulated phone did not start";
    display_ = XOpenDisplay(xvfb->display().c_str());
    ASSERT_NE(display_, nullptr);
    watch_ = std::make_unique<XFakeInputWatch>(xvfb->display());
    ASSERT_TRUE(watch_->ok()) << "no RECORD extension";
    input_ = OpenInputBackend(&input_name_);
    ASSERT_EQ(input_name_, "X11");
    key_state_ = OpenX11KeyState(xvfb->display().c_str());
    ASSERT_NE(key_state_, nullptr);

    const std::string conf = dir_.File("conf.ini");
    std::ofstream(conf) << "[Main]\r\nports=" << phone_.Link() << "\r\nmode=0\r\nsound=0\r\n";
    pause_key_state_ = OpenX11KeyState(xvfb->display().c_str());
    const ProgramSettings settings = LoadProgramSettings(conf);
    controller_ = std::make_unique<SessionController>(
        ControllerEnv{tone_, *input_, *pause_key_state_, diag_, clock_,
                      [conf](int capacity) { return ListPorts(capacity, ReadPortPatterns(conf)); }},
        ControllerSettingsOf(settings), [this](const ControllerStatus& s) { statuses_.Put(s); });
    form_ = std::make_unique<MainWindow>(MainWindowEnv{
        *controller_, statuses_, *key_state_, input_name_, settings, dir_.path.string(),
        [this](const std::string& title, const std::string& text) {
          ADD_FAILURE() << "message box " << title << ": " << text;
        }});
    controller_->Start();
    form_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form_.get()));
  }

  void TearDown() override {
    if (form_) form_->close();
    if (controller_) controller_->Shutdown();
    form_.reset();
    controller_.reset();
    if (watcher_) XDestroyWindow(display_, watcher_);
    if (display_) XCloseDisplay(display_);
  }

  template <typename W>
  W* Find(const QString& name) {
    W* w = form_->findChild<W*>(name);
    EXPECT_NE(w, nullptr) << name.toStdString();
    return w;
  }

  // The user selects the mode item with this text.
  void ClickMode(const QString& text) {
    for (QRadioButton* b : Find<QWidget>(QStringLiteral("rgMode"))->findChildren<QRadioButton*>()) {
      if (b->text() == text) {
        b->click();
        return;
      }
    }
    ADD_FAILURE() << "no mode item " << text.toStdString();
  }

  std::vector<const ControlPair*> Rows() {
    std::vector<const ControlPair*> rows;
    for (const ControlPair& r : form_->editor->rows()) rows.push_back(&r);
    return rows;
  }

  // The user's choice in a drop-down list.
  static void Pick(QComboBox* box, int index) {
    box->setCurrentIndex(index);
    Q_EMIT box->activated(index);
  }

  // A key pressed and let go on the X server's keyboard, as the user would type it.
  void TypeKey(KeySym keysym) {
    const KeyCode code = XKeysymToKeycode(display_, keysym);
    XTestFakeKeyEvent(display_, code, True, CurrentTime);
    XTestFakeKeyEvent(display_, code, False, CurrentTime);
    XFlush(display_);
  }

  // A window of our own that takes the input focus, so the keys the rules make come to us.
  void WatchKeys() {
    const Window root = DefaultRootWindow(display_);
    watcher_ = XCreateSimpleWindow(display_, root, 0, 600, 200, 100, 0, 0, 0);
    XSelectInput(display_, watcher_, KeyPressMask | KeyReleaseMask | StructureNotifyMask);
    XMapRaised(display_, watcher_);
    for (XEvent e;;) {
      XNextEvent(display_, &e);
      if (e.type == MapNotify) break;
    }
    XSetInputFocus(display_, watcher_, RevertToParent, CurrentTime);
    XSync(display_, False);
  }

  // Whether the program asked the X server for `count` events of `type` (KeyPress, KeyRelease)
  // of `keysym` within `ms`. Read from the requests (RECORD), not from a window's events, which
  // go wherever the focus is.
  bool KeyEventsMade(int type, KeySym keysym, int count, int ms) {
    const KeyCode code = XKeysymToKeycode(display_, keysym);
    return WaitFor(ms, [&] { return watch_->Count(type, code) >= count; });
  }

  bool KeyDown(KeySym keysym) {
    char keys[32];
    XQueryKeymap(display_, keys);
    const KeyCode code = XKeysymToKeycode(display_, keysym);
    return (keys[code / 8] >> (code % 8)) & 1;
  }

  std::string Screen() { return phone_.Control("screen"); }

  // "press" or "release" of the phone key that the action `action` names.
  void PhoneKey(const char* verb, const char* action) {
    phone_.Control(std::string(verb) + " " + std::to_string(ActionCode(ActionIndex(action))));
  }

  EmulatedPhone phone_;
  TempDir dir_;
  RecordingTone tone_;
  SteadyClock clock_;
  std::string input_name_;
  std::unique_ptr<InputBackend> input_;
  std::unique_ptr<KeyState> key_state_;
  Display* display_ = nullptr;
  std::unique_ptr<XFakeInputWatch> watch_;
  Window watcher_ = 0;
  NullDiagnostics diag_;
  Session session_;
  std::unique_ptr<KeyState> pause_key_state_;
  StatusMailbox statuses_;
  std::unique_ptr<SessionController> controller_;
  std::unique_ptr<MainWindow> form_;
};

TEST_F(UserModeTest, RulesMadeInTheEditorAreSavedAndFiredByPhoneKeys) {
  // A new mode, shown: a mode without rules has two empty rows.
  Find<QPushButton>(QStringLiteral("bAddMode"))->click();
  ASSERT_TRUE(std::filesystem::exists(dir_.File("User1.ini")));
  ClickMode(QStringLiteral("User1"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return form_->status.mode == 2; }, 10000));
  ASSERT_EQ(Rows().size(), 2u);

  // Two rules, each with its PC key captured from the X server's keyboard in the key box.
  const struct {
    const char* action;
    const char* reaction;
    KeySym key;
    int vk;
  } rules[] = {
      {"Key5", "KeyHit", XK_F5, kVkF5},
      {"Key6", "Key", XK_a, kVkA},
  };
  QLineEdit* key_box = Find<QLineEdit>(QStringLiteral("eReactionKey"));
  for (size_t i = 0; i < std::size(rules); ++i) {
    const ControlPair* row = Rows()[i];
    Pick(row->action_box, ActionIndex(rules[i].action));
    Pick(row->reaction_box, ReactionIndex(rules[i].reaction));
    ASSERT_TRUE(key_box->isVisible()) << rules[i].reaction;
    form_->activateWindow();
    key_box->setFocus();
    ASSERT_TRUE(WaitFor(kPatientMs, [&] { return QApplication::focusWidget() == key_box; }));
    TypeKey(rules[i].key);
    const QString caption = QString::fromStdString(KeyCaptionText(uint16_t(rules[i].vk), 0));
    ASSERT_TRUE(WaitFor(kPatientMs, [&] { return key_box->text() == caption; }))
        << key_box->text().toStdString();
    EXPECT_EQ(form_->editor->RuleOf(row).reaction_key, rules[i].vk);
  }
  // Picking in the empty last row appended a new one each time.
  EXPECT_EQ(Rows().size(), 3u);

  // Leaving the mode writes its rules.
  ClickMode(QStringLiteral("Mouse"));
  const ModeFileContents saved = LoadModeFile(dir_.File("User1.ini"));
  ASSERT_EQ(saved.rules.size(), std::size(rules));
  for (size_t i = 0; i < std::size(rules); ++i) {
    EXPECT_EQ(saved.rules[i].action, ActionIndex(rules[i].action));
    EXPECT_EQ(saved.rules[i].action_key, ActionCode(ActionIndex(rules[i].action)));
    EXPECT_EQ(saved.rules[i].reaction, ReactionIndex(rules[i].reaction));
    EXPECT_EQ(saved.rules[i].reaction_key, rules[i].vk);
    EXPECT_EQ(saved.rules[i].reaction_shift, 0);
  }

  // Shown again, the rules come from the file.
  ClickMode(QStringLiteral("User1"));
  ASSERT_EQ(Rows().size(), 3u);
  EXPECT_EQ(form_->editor->RuleOf(Rows()[0]).reaction_key, kVkF5);

  // The window found the phone and started its script, which waits paused; "Start" resumes it.
  ASSERT_TRUE(WaitFor(kPatientMs, [&] { return Screen().find("PAUSE") != std::string::npos; }))
      << Screen();
  ASSERT_TRUE(WaitFor(kPatientMs, [&] { return form_->bPause->isEnabled(); }));
  form_->bPause->click();
  ASSERT_TRUE(WaitFor(kPatientMs, [&] { return Screen().find("PAUSE") == std::string::npos; }))
      << Screen();
  // The phone runs before its answer reaches the PC; a key pressed before then is no rule's.
  ASSERT_TRUE(WaitFor(kPatientMs, [&] { return !session_.paused.load(); }));

  WatchKeys();
  // "Key5" with "KeyHit": pressing the phone key hits F5, down and then up.
  PhoneKey("press", "Key5");
  EXPECT_TRUE(KeyEventsMade(KeyPress, XK_F5, 1, kPatientMs));
  EXPECT_TRUE(KeyEventsMade(KeyRelease, XK_F5, 1, kPatientMs));
  PhoneKey("release", "Key5");

  // "Key6" with "Key": A stays down exactly while the phone key is held.
  PhoneKey("press", "Key6");
  EXPECT_TRUE(WaitFor(kPatientMs, [&] { return KeyDown(XK_a); }));
  // A stall of the phone's stream (a loaded machine) pauses the session, which rightly lets go
  // of what it holds; only a release without one is a fault.
  bool stalled = false;
  const bool let_go = WaitFor(300, [&] {
    const bool released = !KeyDown(XK_a);
    stalled = stalled || session_.paused.load();
    return released && !stalled;
  });
  EXPECT_FALSE(let_go) << "A was let go while '6' is still held";
  PhoneKey("release", "Key6");
  EXPECT_TRUE(WaitFor(kPatientMs, [&] { return !KeyDown(XK_a); }));

  // Closing the window keeps the rules in the file; the program then stops the phone's script.
  form_->close();
  controller_->Shutdown();
  EXPECT_TRUE(WaitFor(kPatientMs, [&] { return Screen().find("STOP") != std::string::npos; }))
      << Screen();
  EXPECT_EQ(LoadModeFile(dir_.File("User1.ini")).rules.size(), std::size(rules));
}

}  // namespace

// The X server comes first: the application connects to it when it is made.
int main(int argc, char** argv) {
  Xvfb xvfb(1280, 1024);
  if (xvfb.ok()) {
    setenv("DISPLAY", xvfb.display().c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    UserModeTest::xvfb = &xvfb;
  } else {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
  }
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
