// The main window on the offscreen platform, with a pty as the phone where bytes matter, a
// recording tone player and a key state that the test drives. The timers are not left to run:
// each test calls the handlers and ticks it needs, so nothing happens behind its back.

#include "gui/main_window.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <fstream>
#include <sstream>
#include <thread>

#include "core/clock.h"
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
  RecordingBackend input;
  SteadyClock clock;
  std::vector<std::string> messages;
  std::unique_ptr<TForm1> form;

  void WriteConf(const std::string& text) { std::ofstream(dir.File("conf.ini")) << text; }

  void Make(const std::string& input_name = "recorder") {
    form = std::make_unique<TForm1>(
        MainWindowEnv{tone, keys, input, input_name, clock, dir.File("conf.ini"), dir.path.string(),
                      [](int) { return std::vector<std::string>{}; },
                      [this](const std::string& title, const std::string& text) {
                        messages.push_back(title + ": " + text);
                      }});
    // Handlers and ticks are called by the tests themselves.
    form->Timer1->stop();
    form->tAcc->stop();
    tone.Take();
  }

  // The link open on the pty, as after a successful connect.
  void Connect(PtyPhone& phone, bool started) {
    ASSERT_TRUE(form->serial->OpenLink(phone.path(), 115200, Parity::None, 8, StopBits::One,
                                       FlowControl::None));
    form->session.connected = 1;
    form->session.started = started;
  }

  // Bytes the phone has already sent are in the receive buffer before a handler waits for them.
  void Answer(PtyPhone& phone, const std::string& reply) {
    phone.Write(reply);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (form->serial->rx.ReceivedCount() < int(reply.size()) &&
           std::chrono::steady_clock::now() < end) {
      SleepMs(1);
    }
  }

  std::string Remaining() {
    std::string rest;
    for (int c; (c = form->serial->rx.ReadChar(50)) >= 0;) rest.push_back(char(c));
    return rest;
  }

  template <typename W>
  W* Find(const char* name) {
    return form->findChild<W*>(QString::fromLatin1(name));
  }
};

TEST_F(MainWindowTest, FirstStartWithoutSettingsSearchesForThePhone) {
  Make();
  form->Timer1Timer();
  EXPECT_EQ(form->windowTitle(), QStringLiteral("Quorvex  1.02"));
  EXPECT_TRUE(form->cbAuto_connect->isChecked());
  EXPECT_TRUE(form->session.searching.load());
  EXPECT_FALSE(form->bConnect->isEnabled());
  EXPECT_EQ(form->lConnected->text(), QStringLiteral("Searching device..."));
  EXPECT_TRUE(form->Label22->isVisibleTo(form.get()));
  EXPECT_EQ(form->Label22->text(), QStringLiteral("Run python bluetooth console in phone!"));
  EXPECT_TRUE(form->Timer6->isActive());
  EXPECT_EQ(form->cbPauseKey->count(), 26);
  EXPECT_EQ(form->cbPauseKey->itemText(0), QStringLiteral("Keyboard"));
  EXPECT_EQ(form->cbPauseKey->itemText(25), QStringLiteral("KeyGallery"));
  EXPECT_EQ(form->session.pause_vk.load(), 80u);
  EXPECT_TRUE(form->reaction_thread.joinable());
  EXPECT_FALSE(form->lNoInput->isVisibleTo(form.get()));
  EXPECT_THAT(messages, IsEmpty());
}

TEST_F(MainWindowTest, SaysPlainlyWhenNoInputCanBeMade) {
  Make("none");
  EXPECT_TRUE(form->lNoInput->isVisibleTo(form.get()));
  EXPECT_EQ(form->lNoInput->text(),
            QStringLiteral("No input: no X display and no writable /dev/uinput"));
}

TEST_F(MainWindowTest, StatusLineShowsTheSessionState) {
  struct Case {
    bool connected, started, paused, searching;
    const char* text;
    bool hint;
    const char* button;
  };
  const Case cases[] = {
      {false, false, false, false, "Disconnected", false, "Connect"},
      {false, false, false, true, "Searching device...", true, "Connect"},
      {false, true, true, false, "Disconnected", false, "Connect"},
      {true, false, false, true, "Connected", false, "Disconnect"},
      {true, true, true, true, "Paused!", false, "Disconnect"},
      {true, true, false, false, "Running...", false, "Disconnect"},
  };
  Make();
  PtyPhone phone;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    if (c.connected && !form->serial->IsOpen()) Connect(phone, c.started);
    if (!c.connected) form->serial->Close();
    form->session.connected = c.connected;
    form->session.started = c.started;
    form->session.paused = c.paused;
    form->session.searching = c.searching;
    // A connected tick that is not started would start the script; that is the console's part.
    form->UpdateStatus();
    EXPECT_EQ(form->lConnected->text(), QString::fromLatin1(c.text));
    EXPECT_EQ(form->Label22->isVisibleTo(form.get()), c.hint);
    EXPECT_EQ(form->bConnect->text(), QString::fromLatin1(c.button));
    EXPECT_EQ(form->Timer6->isActive(), !c.connected);
  }
}

TEST_F(MainWindowTest, StatusTickNoticesAClosedPortAndKeepsStarted) {
  Make();
  PtyPhone phone;
  Connect(phone, true);
  form->session.paused = true;
  form->Timer1Timer();
  EXPECT_EQ(form->lConnected->text(), QStringLiteral("Paused!"));
  EXPECT_TRUE(form->bPause->isEnabled());
  EXPECT_EQ(form->bPause->text(), QStringLiteral("Start"));
  form->serial->Close();
  form->Timer1Timer();
  EXPECT_EQ(form->session.connected.load(), 0);
  EXPECT_TRUE(form->session.started.load());
  EXPECT_FALSE(form->bPause->isEnabled());
  EXPECT_EQ(form->lConnected->text(), QStringLiteral("Searching device..."));
}

TEST_F(MainWindowTest, StatusTickShowsTheSampleOnTheBars) {
  Make();
  form->session.acc = {120, -200, 700};
  form->Timer1Timer();
  EXPECT_EQ(form->tbX->value(), 120);
  EXPECT_EQ(form->tbY->value(), 200);
  EXPECT_EQ(form->tbZ->value(), -600);  // the bar's end
  // The phone may send any 32-bit value: the most negative one still shows at the top end.
  form->session.acc = {0, INT32_MIN, INT32_MIN};
  form->Timer1Timer();
  EXPECT_EQ(form->tbY->value(), 600);
  EXPECT_EQ(form->tbZ->value(), 600);
}

TEST_F(MainWindowTest, WindowSizeKeepsEveryShownControlInside) {
  Make();
  form->editor->bAddModeClick();
  for (int mode : {0, 1, 2, 0}) {
    SCOPED_TRACE(mode);
    form->editor->SelectMode(mode);
    form->Timer1Timer();
    const QRect inside = form->rect();
    for (QWidget* child : form->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
      if (!child->isVisibleTo(form.get())) continue;
      EXPECT_TRUE(inside.contains(child->geometry()))
          << child->objectName().toStdString() << " outside a window of " << form->width() << " x "
          << form->height();
    }
  }
}

TEST_F(MainWindowTest, StreamTickFeedsTheSampleToTheModeShown) {
  Make();
  PtyPhone phone;
  Connect(phone, true);
  form->Timer1Timer();  // learns the screen size
  const int w = form->session.screen_width.load();
  const int h = form->session.screen_height.load();
  ASSERT_GT(w, 0);

  // Mouse: y = -70 aims at the right edge; the first step leaves the centre toward it.
  Answer(phone, "a 0 -70 0\r\n");
  form->tAccTimer();
  auto events = input.Take();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].kind, InputEvent::SetPointer);
  EXPECT_GT(events[0].a, w / 2);
  EXPECT_EQ(events[0].b, h / 2);

  // LFS mouse: x = 270 aims at the right edge, a fifth of the way per sample.
  form->editor->SelectMode(1);
  Answer(phone, "a 270 0 0\r\n");
  form->tAccTimer();
  EXPECT_THAT(input.Take(), ElementsAre(PointerEv(int(0.2 * w + 0.8 * (w / 2)), h / 2)));
  EXPECT_EQ(form->session.acc.x, 270);
}

TEST_F(MainWindowTest, PauseKeyChoiceShowsTheCaptureEditOnlyForTheKeyboard) {
  Make();
  struct Case {
    int item;
    bool edit;
    int height;
  };
  for (const Case c : {Case{1, false, 44}, Case{0, true, 65}, Case{22, false, 44}}) {
    form->cbPauseKey->setCurrentIndex(c.item);
    form->cbPauseKeyChange();
    EXPECT_EQ(form->ePauseKey->isVisibleTo(form.get()), c.edit) << c.item;
    EXPECT_EQ(form->gbPause->height(), c.height) << c.item;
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
    // The echo and the prompt, and what the phone prints next, which the wait must leave alone.
    Answer(phone, std::string(c.command) + "\r\n>>> a 1 2 3\r\n");
    form->cbPauseKey->setCurrentIndex(c.item);
    form->cbPauseKeyChange();
    EXPECT_EQ(phone.ReadQuiet(100), std::string(c.command) + "\r");
    EXPECT_EQ(Remaining(), "a 1 2 3\r\n");
  }
}

TEST_F(MainWindowTest, PauseKeyChoiceBeforeTheScriptStartsSendsNothing) {
  Make();
  PtyPhone phone;
  Connect(phone, false);
  form->cbPauseKey->setCurrentIndex(3);
  form->cbPauseKeyChange();
  EXPECT_EQ(phone.ReadQuiet(100), "");
}

TEST_F(MainWindowTest, CapturedPauseKeyIsSwallowedOnceThenToggles) {
  Make();
  PtyPhone phone;
  Connect(phone, true);
  form->session.paused = true;
  form->cbPauseKey->setCurrentIndex(0);
  form->cbPauseKeyChange();
  phone.ReadQuiet(100);

  QKeyEvent press(QEvent::KeyPress, Qt::Key_P, Qt::NoModifier, QStringLiteral("p"));
  QApplication::sendEvent(form->ePauseKey, &press);
  EXPECT_EQ(form->ePauseKey->text(), QStringLiteral(" P"));
  EXPECT_EQ(form->session.pause_vk.load(), 80u);
  EXPECT_EQ(form->session.skip_pause_press, 1);

  // The poll that sees this very press only clears the flag.
  keys.Press(80);
  form->Timer1Timer();
  EXPECT_EQ(form->session.skip_pause_press, 0);
  EXPECT_TRUE(form->session.paused.load());
  EXPECT_EQ(phone.ReadQuiet(100), "");

  // The next press resumes.
  Answer(phone, "kupa\r\n>>> ");
  keys.Press(80);
  form->Timer1Timer();
  EXPECT_FALSE(form->session.paused.load());
  EXPECT_EQ(phone.ReadQuiet(100), "pause(1)\rprint 'kupa'\r");
  EXPECT_THAT(tone.Take(), ElementsAre(Tone{1000, 30}));
}

TEST_F(MainWindowTest, PcPauseKeyDoesNothingWhileAPhoneKeyIsChosen) {
  Make();
  PtyPhone phone;
  Connect(phone, true);
  form->session.paused = true;
  form->cbPauseKey->setCurrentIndex(5);
  form->cbPauseKeyChange();
  phone.ReadQuiet(200);
  keys.Press(80);
  form->Timer1Timer();
  EXPECT_TRUE(form->session.paused.load());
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
    form->session.paused = c.paused;
    form->cbSound->setChecked(c.sound);
    Answer(phone, "kupa\r\n>>> ");
    form->bPause->setEnabled(true);
    form->bPause->click();
    EXPECT_EQ(phone.ReadQuiet(100), std::string(c.command) + "\rprint 'kupa'\r");
    EXPECT_EQ(form->session.paused.load(), !c.paused);
    EXPECT_EQ(tone.Take(), c.tones);
    EXPECT_EQ(Remaining(), "");
  }
}

TEST_F(MainWindowTest, PauseToggleWhileNotConnectedDoesNothing) {
  Make();
  form->session.paused = true;
  form->bPauseClick();
  EXPECT_TRUE(form->session.paused.load());
  EXPECT_THAT(tone.Take(), IsEmpty());
}

TEST_F(MainWindowTest, OrientationControlsSendOnlyWhileStarted) {
  struct Case {
    bool started;
    std::function<void(TForm1&)> act;
    const char* sent;
    std::function<bool(const Session&)> member;
    bool rotation_enabled;
  };
  const Case cases[] = {
      {true, [](TForm1& f) { f.cbLockRotation->setChecked(false); }, "lock_rot=0\r",
       [](const Session& s) { return !s.lock_rotation; }, false},
      {true, [](TForm1& f) { f.cbLockRotation->setChecked(true); }, "lock_rot=1\r",
       [](const Session& s) { return s.lock_rotation; }, true},
      {false, [](TForm1& f) { f.cbLockRotation->setChecked(false); }, "",
       [](const Session& s) { return !s.lock_rotation; }, false},
      {false, [](TForm1& f) { f.cbLockRotation->setChecked(true); }, "",
       [](const Session& s) { return s.lock_rotation; }, true},
      {false,
       [](TForm1& f) {
         f.cbRotation->setCurrentIndex(2);
         f.cbRotationChange();
       },
       "", [](const Session& s) { return s.rotation == 180; }, true},
      {true,
       [](TForm1& f) {
         f.cbRotation->setCurrentIndex(3);
         f.cbRotationChange();
       },
       "rot=270\r", [](const Session& s) { return s.rotation == 270; }, true},
      {true, [](TForm1& f) { f.cbRotateX->setChecked(true); }, "",
       [](const Session& s) { return s.rotate_phoneX.load(); }, true},
      {true, [](TForm1& f) { f.cbRotateY->setChecked(true); }, "",
       [](const Session& s) { return s.rotate_phoneY.load(); }, true},
      {true, [](TForm1& f) { f.cbRotateKeys->setChecked(true); }, "",
       [](const Session& s) { return s.rotateKeys.load(); }, true},
      {true, [](TForm1& f) { f.cbSound->setChecked(false); }, "",
       [](const Session& s) { return !s.sound.load(); }, true},
  };
  Make();
  PtyPhone phone;
  Connect(phone, true);
  int i = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(i++);
    form->session.started = c.started;
    c.act(*form);
    EXPECT_EQ(phone.ReadQuiet(100), c.sent);
    EXPECT_TRUE(c.member(form->session));
    EXPECT_EQ(form->cbRotation->isEnabled(), c.rotation_enabled);
  }
}

TEST_F(MainWindowTest, SmoothingBarSetsTheMemberAndItsLabel) {
  Make();
  form->sbSmooth->setValue(2);
  EXPECT_EQ(form->session.mouse_smooth.load(), 2);
  EXPECT_EQ(form->lSmooth->text(), QStringLiteral("2"));
}

TEST_F(MainWindowTest, SettingsAreAppliedToTheControlsAndSavedBack) {
  WriteConf(
      "; kept\r\n[Main]\r\nports=/tmp/x*\r\nauto_connect=0\r\nsound=0\r\nmouse_smooth=2\r\n"
      "rotateKeys=1\r\nrotate_phoneX=1\r\nrotate_phoneY=0\r\nrotation=180\r\n"
      "lock_rotation=0\r\nmode=1\r\npause_key=Q\r\npause_on=3\r\ncount=0\r\n");
  Make();
  EXPECT_FALSE(form->cbAuto_connect->isChecked());
  EXPECT_FALSE(form->session.searching.load());
  EXPECT_TRUE(form->bConnect->isEnabled());
  EXPECT_FALSE(form->cbSound->isChecked());
  EXPECT_FALSE(form->session.sound.load());
  EXPECT_EQ(form->sbSmooth->value(), 2);
  EXPECT_EQ(form->lSmooth->text(), QStringLiteral("2"));
  EXPECT_TRUE(form->cbRotateKeys->isChecked());
  EXPECT_TRUE(form->cbRotateX->isChecked());
  EXPECT_FALSE(form->cbRotateY->isChecked());
  EXPECT_EQ(form->cbRotation->currentText(), QStringLiteral("180"));
  EXPECT_FALSE(form->cbLockRotation->isChecked());
  EXPECT_FALSE(form->cbRotation->isEnabled());
  EXPECT_EQ(form->session.mode.load(), 1);
  EXPECT_EQ(form->session.pause_vk.load(), unsigned('Q'));
  EXPECT_EQ(form->ePauseKey->text(), QStringLiteral(" Q"));
  EXPECT_EQ(form->cbPauseKey->currentIndex(), 3);
  EXPECT_FALSE(form->ePauseKey->isVisibleTo(form.get()));
  EXPECT_EQ(form->gbPause->height(), 44);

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
  expected.pause_key = 'Q';
  expected.pause_on = 3;
  EXPECT_EQ(LoadSettingsFile(dir.File("conf.ini")), expected);
}

TEST_F(MainWindowTest, ClosingWhileRunningStopsTheScriptBeforeTheLinkCloses) {
  Make();
  PtyPhone phone;
  Connect(phone, true);
  form->session.paused = false;
  form->close();
  EXPECT_EQ(phone.ReadQuiet(200), "stop()\r");
  EXPECT_FALSE(form->serial->IsOpen());
  EXPECT_EQ(form->session.connected.load(), 0);
  EXPECT_FALSE(form->session.started.load());
  EXPECT_FALSE(form->reaction_thread.joinable());
  EXPECT_FALSE(form->session.stop_reaction.load());
  EXPECT_FALSE(form->Timer1->isActive());
  EXPECT_FALSE(form->Timer6->isActive());
  EXPECT_TRUE(std::ifstream(dir.File("conf.ini")).good());
  // Disconnected by closing: the falling tones.
  EXPECT_THAT(tone.Take(), ElementsAre(Tone{2000, 50}, Tone{1500, 50}, Tone{1000, 50}));
}

TEST_F(MainWindowTest, SerialAssertionsAreShownTitledAssertOnTheWindowsThread) {
  Make();
  std::thread receive_side(
      [&] { form->serial->assertion_sink("Assert: IsOpen() in x at line 1"); });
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

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
