// SPDX-License-Identifier: GPL-3.0-or-later
// The main window on the offscreen platform, a view of a real session controller whose thread
// runs behind it, with a pty as the phone where bytes matter, a recording tone player and a key
// state that the test drives. Whatever the controller does reaches the window as queued events,
// so the tests wait for what they expect while the window's events are processed.

#include "gui/main_window.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <sstream>
#include <thread>

#include "core/clock.h"
#include "core/stderr_diagnostics.h"
#include "gui/com_port_list.h"
#include "quorvex_version.h"
#include "gui/mode_editor.h"
#include "input/orientation_view.h"
#include "modes/settings.h"
#include "serial/my_serial.h"
#include "support/fake_key_state.h"
#include "support/pty_phone.h"
#include "support/recording_backend.h"
#include "support/recording_tone.h"
#include "support/temp_dir.h"

using namespace quorvex;

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using Tone = RecordingTone::Tone;

namespace {

class MainWindowTest : public ::testing::Test {
 protected:
  TempDir dir;
  RecordingTone tone;
  FakeKeyState keys;
  FakeKeyState pointer;
  RecordingBackend input;
  SteadyClock clock;
  NullDiagnostics diag;
  std::vector<std::string> messages;
  Session session;
  std::unique_ptr<SessionController> controller;
  std::unique_ptr<MainWindow> form;

  void TearDown() override {
    form.reset();
    controller.reset();
  }

  void WriteConf(const std::string& text) { std::ofstream(dir.File("conf.ini")) << text; }

  void Make(const std::string& input_name = "recorder") {
    controller = std::make_unique<SessionController>(
        session, ControllerEnv{tone, input, keys, diag, clock,
                               [](int) { return std::vector<std::string>{}; }});
    form = std::make_unique<MainWindow>(
        MainWindowEnv{*controller, pointer, input_name, dir.File("conf.ini"), dir.path.string(),
                      [this](const std::string& title, const std::string& text) {
                        messages.push_back(title + ": " + text);
                      }});
    Settle();
    tone.Take();
  }

  // Runs `step` on the controller's thread and waits for it.
  void OnController(const std::function<void()>& step) {
    std::promise<void> done;
    controller->Post([&] {
      step();
      done.set_value();
    });
    done.get_future().wait();
    Settle();
  }

  // The link open on the pty, as after a successful connect.
  void Connect(PtyPhone& phone, bool started) {
    OnController([&] {
      ASSERT_TRUE(controller->serial.OpenLink(phone.path(), 115200, Parity::None, 8, StopBits::One,
                                              FlowControl::None));
      session.connected = 1;
      session.started = started;
    });
  }

  // Processes the window's events until `done` holds, or for a while.
  bool Eventually(const std::function<bool()>& done, int ms = 3000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      QCoreApplication::processEvents();
      SleepMs(2);
    }
    return true;
  }
  void Settle() {
    for (int i = 0; i < 5; ++i) {
      QCoreApplication::processEvents();
      SleepMs(2);
    }
  }

  template <typename W>
  W* Find(const char* name) {
    return form->findChild<W*>(QString::fromLatin1(name));
  }
};

TEST_F(MainWindowTest, FirstStartWithoutSettingsSearchesForThePhone) {
  Make();
  EXPECT_TRUE(Eventually(
      [&] { return form->lConnected->text() == QStringLiteral("Searching device..."); }));
  EXPECT_EQ(form->windowTitle(), QStringLiteral("Quorvex  ") + QLatin1String(kVersion));
  EXPECT_TRUE(form->cbAuto_connect->isChecked());
  EXPECT_TRUE(session.searching.load());
  EXPECT_FALSE(form->bConnect->isEnabled());
  EXPECT_TRUE(form->lSearchHint->isVisibleTo(form.get()));
  EXPECT_EQ(form->lSearchHint->text(), QStringLiteral("Run python bluetooth console in phone!"));
  EXPECT_EQ(form->cbPauseKey->count(), 26);
  EXPECT_EQ(form->cbPauseKey->itemText(0), QStringLiteral("Keyboard"));
  EXPECT_EQ(form->cbPauseKey->itemText(25), QStringLiteral("KeyGallery"));
  EXPECT_EQ(session.pause_vk.load(), 80u);
  EXPECT_FALSE(form->lNoInput->isVisibleTo(form.get()));
  // Nothing waits for a device here: the status timer sleeps until the editor needs it.
  EXPECT_TRUE(Eventually([&] { return !form->status_timer->isActive(); }));
  EXPECT_THAT(messages, IsEmpty());
}

TEST_F(MainWindowTest, SaysPlainlyWhenNoInputCanBeMade) {
  Make("none");
  EXPECT_TRUE(form->lNoInput->isVisibleTo(form.get()));
  EXPECT_EQ(form->lNoInput->text(),
            QStringLiteral("No input: no X display and no writable /dev/uinput"));
}

TEST_F(MainWindowTest, StatusLineShowsTheControllersState) {
  struct Case {
    LinkState state;
    bool auto_connect;
    const char* text;
    bool hint;
    const char* button;
    bool button_enabled;
  };
  const Case cases[] = {
      {LinkState::kDisconnected, false, "Disconnected", false, "Connect", true},
      {LinkState::kSearching, true, "Searching device...", true, "Connect", false},
      {LinkState::kConnected, true, "Connected", false, "Disconnect", true},
      {LinkState::kPaused, true, "Paused!", false, "Disconnect", true},
      {LinkState::kRunning, false, "Running...", false, "Disconnect", true},
  };
  Make();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ControllerStatus status;
    status.state = c.state;
    status.auto_connect = c.auto_connect;
    form->ShowStatus(status);
    EXPECT_EQ(form->lConnected->text(), QString::fromLatin1(c.text));
    EXPECT_EQ(form->lSearchHint->isVisibleTo(form.get()), c.hint);
    EXPECT_EQ(form->bConnect->text(), QString::fromLatin1(c.button));
    // "Disconnect" is there while connected, whatever "Auto connect" says.
    EXPECT_EQ(form->bConnect->isEnabled(), c.button_enabled);
    EXPECT_EQ(form->cbAuto_connect->isChecked(), c.auto_connect);
    EXPECT_EQ(form->bPause->isEnabled(),
              c.state != LinkState::kDisconnected && c.state != LinkState::kSearching);
  }
}

TEST_F(MainWindowTest, TheReasonALinkEndedIsSaidInPlainWords) {
  struct Case {
    LinkReason reason;
    const char* detail;
    const char* text;
  };
  const Case cases[] = {
      {LinkReason::kCannotOpen, "Permission denied", "Cannot open /dev/rfcomm0: permission denied"},
      {LinkReason::kLinkLost, "", "The link to /dev/rfcomm0 was lost"},
      {LinkReason::kScriptFailed, "SyntaxError: invalid syntax",
       "The console on /dev/rfcomm0 did not run the script: SyntaxError: invalid syntax"},
      {LinkReason::kNotTheDevice, "", "/dev/rfcomm0 sends nothing the program can read"},
  };
  Make();
  for (const Case& c : cases) {
    ControllerStatus status;
    status.state = LinkState::kSearching;
    status.reason = c.reason;
    status.reason_port = "/dev/rfcomm0";
    status.reason_detail = c.detail;
    form->ShowStatus(status);
    EXPECT_EQ(form->lReason->text().toStdString(), c.text);
    EXPECT_TRUE(form->lReason->isVisibleTo(form.get()));
  }
}

TEST_F(MainWindowTest, PortListFollowsThePathNotThePosition) {
  Make();
  ControllerStatus status;
  status.ports = {"/dev/rfcomm0", "/dev/ttyACM0"};
  form->ShowStatus(status);
  form->port_list->SelectPath("/dev/ttyACM0");
  status.ports = {"/dev/rfcomm0", "/dev/rfcomm1", "/dev/ttyACM0"};
  form->ShowStatus(status);
  EXPECT_EQ(form->port_list->SelectedPath(), "/dev/ttyACM0");

  // A port that cannot be used is listed below the others with why, and cannot be chosen.
  status.unavailable_ports = {{"/dev/ttyUSB0", "permission denied: join the dialout group"}};
  form->ShowStatus(status);
  auto* item = Find<QLabel>("rgCOMUnavailable0");
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->text(),
            QStringLiteral("USB serial (ttyUSB0): permission denied: join the dialout group"));
  EXPECT_FALSE(item->isEnabled());
  EXPECT_EQ(form->port_list->Count(), 3);
  EXPECT_EQ(form->port_list->SelectedPath(), "/dev/ttyACM0");
}

TEST_F(MainWindowTest, SampleLabelEventShowsTheSampleOnTheBars) {
  Make();
  form->ShowSample(QStringLiteral("Acc x: 1"), {120, -200, 700});
  EXPECT_EQ(form->lAcc->text(), QStringLiteral("Acc x: 1"));
  EXPECT_EQ(form->tbX->value(), 120);
  EXPECT_EQ(form->tbY->value(), 200);
  EXPECT_EQ(form->tbZ->value(), -600);  // the bar's end
  // The phone may send any 32-bit value: the most negative one still shows at the top end.
  form->ShowSample(QStringLiteral("Acc x: 1"), {0, INT32_MIN, INT32_MIN});
  EXPECT_EQ(form->tbY->value(), 600);
  EXPECT_EQ(form->tbZ->value(), 600);
}

TEST_F(MainWindowTest, WindowSizeKeepsEveryShownControlInside) {
  Make();
  form->editor->bAddModeClick();
  for (int mode : {0, 1, 2, 0}) {
    SCOPED_TRACE(mode);
    form->editor->SelectMode(mode);
    ASSERT_TRUE(Eventually([&] { return !form->status_timer->isActive(); }));
    const QRect inside = form->rect();
    for (QWidget* child : form->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
      if (!child->isVisibleTo(form.get())) continue;
      EXPECT_TRUE(inside.contains(child->geometry()))
          << child->objectName().toStdString() << " outside a window of " << form->width() << " x "
          << form->height();
    }
  }
}

TEST_F(MainWindowTest, TheControllerFeedsTheSampleToTheModeShown) {
  Make();
  PtyPhone phone;
  Connect(phone, true);
  const int w = session.screen_width.load();
  const int h = session.screen_height.load();
  ASSERT_GT(w, 0);

  // Mouse: y = -70 aims at the right edge; the first step leaves the centre toward it.
  phone.Write("a 0 -70 0\r\n");
  std::vector<InputEvent> events;
  ASSERT_TRUE(Eventually([&] { return !(events = input.Take()).empty(); }));
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].kind, InputEvent::SetPointer);
  EXPECT_GT(events[0].a, w / 2);
  EXPECT_EQ(events[0].b, h / 2);

  // LFS mouse: x = 270 aims at the right edge, a fifth of the way per sample.
  form->editor->SelectMode(1);
  phone.Write("a 270 0 0\r\n");
  ASSERT_TRUE(Eventually([&] { return !(events = input.Take()).empty(); }));
  EXPECT_THAT(events, ElementsAre(PointerEv(int(0.2 * w + 0.8 * (w / 2)), h / 2)));
}

TEST_F(MainWindowTest, PauseKeyChoiceShowsTheCaptureEditOnlyForTheKeyboard) {
  Make();
  struct Case {
    int item;
    bool edit;
  };
  // The group's layout holds the capture edit whole while it shows.
  for (const Case c : {Case{1, false}, Case{0, true}, Case{22, false}}) {
    form->cbPauseKey->setCurrentIndex(c.item);
    form->cbPauseKeyChange();
    EXPECT_EQ(form->ePauseKey->isVisibleTo(form.get()), c.edit) << c.item;
    EXPECT_TRUE(form->gbPause->rect().contains(form->ePauseKey->geometry()) || !c.edit) << c.item;
  }
}

TEST_F(MainWindowTest, PauseKeyChoiceWhileStartedSendsTheScanCodeAndAwaitsItsEcho) {
  struct Case {
    int item;
    const char* command;
  };
  Make();
  PtyPhone phone;
  Connect(phone, true);
  for (const Case c :
       {Case{1, "pause_key=49"}, Case{0, "pause_key=302"}, Case{25, "pause_key=186"}}) {
    SCOPED_TRACE(c.command);
    form->cbPauseKey->setCurrentIndex(c.item);
    form->cbPauseKeyChange();
    EXPECT_EQ(phone.ReadUntil(std::string(c.command) + "\r", 2000), std::string(c.command) + "\r");
    phone.Write(std::string(c.command) + "\r\n>>> ");
  }
}

TEST_F(MainWindowTest, CapturedPauseKeyIsSwallowedOnceThenToggles) {
  Make();
  PtyPhone phone;
  Connect(phone, true);
  session.paused = true;
  form->cbPauseKey->setCurrentIndex(0);
  form->cbPauseKeyChange();
  phone.ReadQuiet(100);

  QKeyEvent press(QEvent::KeyPress, Qt::Key_P, Qt::NoModifier, QStringLiteral("p"));
  QApplication::sendEvent(form->ePauseKey, &press);
  EXPECT_EQ(form->ePauseKey->text(), QStringLiteral(" P"));
  EXPECT_EQ(session.pause_vk.load(), 80u);
  EXPECT_TRUE(Eventually([&] { return session.skip_pause_press == 1; }));

  // The poll that sees this very press only clears the flag.
  keys.Press(80);
  EXPECT_TRUE(Eventually([&] { return session.skip_pause_press == 0; }));
  EXPECT_TRUE(session.paused.load());
  EXPECT_EQ(phone.ReadQuiet(100), "");

  // The next press resumes.
  keys.Press(80);
  EXPECT_EQ(phone.ReadUntil("print 'kupa'\r", 2000), "pause(1)\rprint 'kupa'\r");
  phone.Write("kupa\r\n>>> ");
  EXPECT_TRUE(Eventually([&] { return !session.paused.load(); }));
  EXPECT_THAT(tone.Take(), ElementsAre(Tone{1000, 30}));
}

TEST_F(MainWindowTest, PcPauseKeyDoesNothingWhileAPhoneKeyIsChosen) {
  Make();
  PtyPhone phone;
  Connect(phone, true);
  session.paused = true;
  form->cbPauseKey->setCurrentIndex(5);
  form->cbPauseKeyChange();
  phone.ReadQuiet(200);
  keys.Press(80);
  SleepMs(200);
  EXPECT_TRUE(session.paused.load());
  EXPECT_EQ(phone.ReadQuiet(100), "");
  EXPECT_THAT(tone.Take(), IsEmpty());
}

TEST_F(MainWindowTest, PauseButtonTogglesWithItsBeep) {
  struct Case {
    bool paused, sound;
    const char* command;
    std::vector<Tone> tones;
  };
  const Case cases[] = {
      {true, true, "pause(1)", {{1000, 30}}},
      {true, false, "pause(1)", {}},
      {false, true, "pause(0)", {{300, 30}}},
      {false, false, "pause(0)", {}},
  };
  Make();
  PtyPhone phone;
  Connect(phone, true);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.command) + (c.sound ? " sound" : " silent"));
    session.paused = c.paused;
    form->cbSound->setChecked(c.sound);
    form->bPause->setEnabled(true);
    form->bPause->click();
    EXPECT_EQ(phone.ReadUntil("print 'kupa'\r", 2000), std::string(c.command) + "\rprint 'kupa'\r");
    phone.Write("kupa\r\n>>> ");
    EXPECT_TRUE(Eventually([&] { return session.paused.load() == !c.paused; }));
    EXPECT_TRUE(Eventually([&] { return tone.Count() >= c.tones.size(); }));
    EXPECT_EQ(tone.Take(), c.tones);
  }
}

TEST_F(MainWindowTest, PauseToggleWhileNotConnectedDoesNothing) {
  Make();
  session.paused = true;
  form->bPauseClick();
  SleepMs(50);
  EXPECT_TRUE(session.paused.load());
  EXPECT_THAT(tone.Take(), IsEmpty());
}

TEST_F(MainWindowTest, OrientationControlsSendOnlyWhileStarted) {
  struct Case {
    bool started;
    std::function<void(MainWindow&)> act;
    const char* sent;
    std::function<bool(const Session&)> member;
    bool rotation_enabled;
  };
  const Case cases[] = {
      {true, [](MainWindow& f) { f.cbLockRotation->setChecked(false); }, "lock_rot=0\r",
       [](const Session& s) { return !s.lock_rotation; }, false},
      {true, [](MainWindow& f) { f.cbLockRotation->setChecked(true); }, "lock_rot=1\r",
       [](const Session& s) { return s.lock_rotation; }, true},
      {false, [](MainWindow& f) { f.cbLockRotation->setChecked(false); }, "",
       [](const Session& s) { return !s.lock_rotation; }, false},
      {false, [](MainWindow& f) { f.cbLockRotation->setChecked(true); }, "",
       [](const Session& s) { return s.lock_rotation; }, true},
      {false,
       [](MainWindow& f) {
         f.cbRotation->setCurrentIndex(2);
         f.cbRotationChange();
       },
       "", [](const Session& s) { return s.rotation == 180; }, true},
      {true,
       [](MainWindow& f) {
         f.cbRotation->setCurrentIndex(3);
         f.cbRotationChange();
       },
       "rot=270\r", [](const Session& s) { return s.rotation == 270; }, true},
      {true, [](MainWindow& f) { f.cbRotateX->setChecked(true); }, "",
       [](const Session& s) { return s.rotate_phoneX.load(); }, true},
      {true, [](MainWindow& f) { f.cbRotateY->setChecked(true); }, "",
       [](const Session& s) { return s.rotate_phoneY.load(); }, true},
      {true, [](MainWindow& f) { f.cbRotateKeys->setChecked(true); }, "",
       [](const Session& s) { return s.rotateKeys.load(); }, true},
      {true, [](MainWindow& f) { f.cbSound->setChecked(false); }, "",
       [](const Session& s) { return !s.sound.load(); }, true},
  };
  Make();
  PtyPhone phone;
  Connect(phone, true);
  int i = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(i++);
    // Not started means not connected here: a connected console gets its script at once.
    OnController([&] {
      session.connected = c.started;
      session.started = c.started;
    });
    c.act(*form);
    EXPECT_EQ(phone.ReadQuiet(100), c.sent);
    EXPECT_TRUE(c.member(session));
    EXPECT_EQ(form->cbRotation->isEnabled(), c.rotation_enabled);
  }
}

TEST_F(MainWindowTest, SmoothingBarSetsTheMemberAndItsLabel) {
  Make();
  form->sbSmooth->setValue(2);
  EXPECT_EQ(session.mouse_smooth.load(), 2);
  EXPECT_EQ(form->lSmooth->text(), QStringLiteral("2"));
}

TEST_F(MainWindowTest, SettingsAreAppliedToTheControlsAndSavedBack) {
  WriteConf(
      "; kept\r\n[Main]\r\nports=/tmp/x*\r\nauto_connect=0\r\nsound=0\r\nmouse_smooth=2\r\n"
      "rotateKeys=1\r\nrotate_phoneX=1\r\nrotate_phoneY=0\r\nrotation=180\r\n"
      "lock_rotation=0\r\nmode=1\r\npause_key=Q\r\npause_on=3\r\ncount=0\r\n");
  Make();
  EXPECT_FALSE(form->cbAuto_connect->isChecked());
  EXPECT_FALSE(session.searching.load());
  EXPECT_TRUE(form->bConnect->isEnabled());
  EXPECT_FALSE(form->cbSound->isChecked());
  EXPECT_FALSE(session.sound.load());
  EXPECT_EQ(form->sbSmooth->value(), 2);
  EXPECT_EQ(form->lSmooth->text(), QStringLiteral("2"));
  EXPECT_TRUE(form->cbRotateKeys->isChecked());
  EXPECT_TRUE(form->cbRotateX->isChecked());
  EXPECT_FALSE(form->cbRotateY->isChecked());
  EXPECT_EQ(form->cbRotation->currentText(), QStringLiteral("180"));
  EXPECT_FALSE(form->cbLockRotation->isChecked());
  EXPECT_FALSE(form->cbRotation->isEnabled());
  EXPECT_EQ(session.mode.load(), 1);
  EXPECT_EQ(session.pause_vk.load(), unsigned('Q'));
  EXPECT_EQ(form->ePauseKey->text(), QStringLiteral(" Q"));
  EXPECT_EQ(form->cbPauseKey->currentIndex(), 3);
  EXPECT_FALSE(form->ePauseKey->isVisibleTo(form.get()));

  form->close();
  std::stringstream saved;
  saved << std::ifstream(dir.File("conf.ini")).rdbuf();
  EXPECT_THAT(saved.str(), HasSubstr("; kept"));
  EXPECT_THAT(saved.str(), HasSubstr("ports=/tmp/x*"));
  Settings expected;
  expected.auto_connect = false;
  expected.sound = false;
  expected.mouse_smooth = 2;
  expected.rotateKeys = true;
  expected.rotate_phoneX = true;
  expected.rotation = 180;
  expected.lock_rotation = false;
  expected.mode = 1;
  expected.mode_name = "LFS mouse";
  expected.pause_key = 'Q';
  expected.pause_on = 3;
  EXPECT_EQ(LoadSettingsFile(dir.File("conf.ini")), expected);
}

TEST_F(MainWindowTest, ClosingWhileRunningStopsTheScriptBeforeTheLinkCloses) {
  Make();
  PtyPhone phone;
  Connect(phone, true);
  session.paused = false;
  form->close();
  EXPECT_EQ(phone.ReadQuiet(200), "stop()\r");
  EXPECT_FALSE(controller->serial.IsOpen());
  EXPECT_EQ(session.connected.load(), 0);
  EXPECT_FALSE(session.started.load());
  EXPECT_FALSE(session.stop_reaction.load());
  EXPECT_FALSE(form->status_timer->isActive());
  EXPECT_TRUE(std::ifstream(dir.File("conf.ini")).good());
  // Disconnected by closing: the falling tones.
  EXPECT_THAT(tone.Take(), ElementsAre(Tone{2000, 50}, Tone{1500, 50}, Tone{1000, 50}));
}

TEST_F(MainWindowTest, SerialAssertionsAreShownTitledAssertOnTheWindowsThread) {
  Make();
  std::thread receive_side(
      [&] { controller->serial.assertion_sink("Assert: IsOpen() in x at line 1"); });
  receive_side.join();
  EXPECT_THAT(messages, IsEmpty());
  QCoreApplication::processEvents();
  EXPECT_THAT(messages, ElementsAre("Assert: Assert: IsOpen() in x at line 1"));
}

TEST_F(MainWindowTest, HiddenOrientationViewFollowsADrag) {
  Make();
  EXPECT_FALSE(form->img->isVisibleTo(form.get()));
  EXPECT_EQ(form->img->size(), QSize(177, 129));
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(10, 20), QPointF(10, 20), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QMouseEvent move(QEvent::MouseMove, QPointF(15, 20), QPointF(15, 20), Qt::NoButton,
                   Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(form->img, &press);
  QApplication::sendEvent(form->img, &move);
  EXPECT_DOUBLE_EQ(form->view->view_rotation.a, -5);
  EXPECT_DOUBLE_EQ(form->view->view_direction.z, -0.05);
}

// The tray's menu exists and works whether or not a tray can show the icon (offscreen: none).
TEST_F(MainWindowTest, TrayActionsPauseSelectTheModeAndQuit) {
  Make();
  ASSERT_NE(form->trayMenu, nullptr);
  EXPECT_FALSE(form->trayPause->isEnabled()) << "nothing to pause while searching";
  ControllerStatus paused;
  paused.state = LinkState::kPaused;
  session.paused = true;
  form->ShowStatus(paused);
  EXPECT_TRUE(form->trayPause->isEnabled());
  EXPECT_EQ(form->trayPause->text(), QStringLiteral("Resume"));

  // The mode menu lists the modes with the shown one checked; picking one shows it.
  form->RebuildTrayModes();
  QList<QAction*> modes = form->trayModes->actions();
  ASSERT_EQ(modes.size(), form->editor->ModeCount());
  EXPECT_TRUE(modes[0]->isChecked());
  modes[1]->trigger();
  EXPECT_EQ(session.mode.load(), 1);
  form->RebuildTrayModes();
  EXPECT_TRUE(form->trayModes->actions()[1]->isChecked());

  // Quit is the whole shut-down: the settings are saved.
  form->trayQuit->trigger();
  EXPECT_EQ(LoadSettingsFile(dir.File("conf.ini")).mode, 1);
}

TEST_F(MainWindowTest, CloseGoesToTheTrayOnlyWhenChosenAndATrayShowsTheIcon) {
  struct Case {
    bool chosen;
    bool tray;
    bool closes;
  };
  for (const Case c : {Case{true, true, false}, Case{true, false, true}, Case{false, true, true}}) {
    controller = std::make_unique<SessionController>(
        session, ControllerEnv{tone, input, keys, diag, clock,
                               [](int) { return std::vector<std::string>{}; }});
    MainWindowEnv env{*controller,       pointer,
                      "recorder",        dir.File("conf.ini"),
                      dir.path.string(), [](const std::string&, const std::string&) {}};
    env.tray_available = [&] { return c.tray; };
    form = std::make_unique<MainWindow>(std::move(env));
    form->cbCloseToTray->setChecked(c.chosen);
    form->show();
    EXPECT_EQ(form->close(), c.closes) << c.chosen << c.tray;
    EXPECT_FALSE(form->isVisible());
    // Hidden in the tray, the program keeps its settings unsaved until it quits.
    EXPECT_EQ(LoadWindowSettings(dir.File("conf.ini")).close_to_tray, c.chosen && c.closes);
    form.reset();
    std::filesystem::remove(dir.File("conf.ini"));
  }
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
