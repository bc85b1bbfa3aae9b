// SPDX-License-Identifier: GPL-3.0-or-later
// Every shown text of the main window fits its widget by its font's metrics, no two shown
// sibling widgets overlap, and every control says what it is, in each state of the connection,
// each mode and with every panel of the rule editor shown; the window keeps one size hint and
// its size through them all, holds each of them without scrolling at that size, and the user
// can make it smaller again. CTest runs it at 100 %, at a scale of 200 % and in German (see
// CMakeLists.txt).

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyle>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "core/clock.h"
#include "core/stderr_diagnostics.h"
#include "core/vocabularies.h"
#include "gui/main_window.h"
#include "gui/mode_editor.h"
#include "gui/pairing_panel.h"
#include "gui/status_mailbox.h"
#include "session/session_controller.h"
#include "support/fake_key_state.h"
#include "support/recording_backend.h"
#include "support/recording_tone.h"
#include "support/temp_dir.h"

using namespace quorvex;

namespace {

std::string Name(const QWidget* w) {
  return (w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className())
                                    : w->objectName())
      .toStdString();
}

QString Plain(QString text) {
  return text.remove(QLatin1Char('&'));
}

// What a widget's text needs beyond the text itself is the style's; the text's own width and
// height come from the widget's font.
void ExpectTextFits(const QWidget* w, const std::string& where) {
  const QFontMetrics fm = w->fontMetrics();
  const QRect room = w->contentsRect();
  if (const auto* label = qobject_cast<const QLabel*>(w)) {
    if (label->text().isEmpty()) return;
    if (label->textFormat() == Qt::RichText || Qt::mightBeRichText(label->text()) ||
        label->wordWrap()) {
      EXPECT_LE(label->heightForWidth(room.width()) > 0 ? label->heightForWidth(room.width())
                                                        : label->sizeHint().height(),
                w->height())
          << where << Name(w) << " cuts its text";
      EXPECT_LE(label->minimumSizeHint().width(), w->width()) << where << Name(w);
      return;
    }
    const QSize text = fm.size(0, label->text());
    EXPECT_LE(text.width(), room.width())
        << where << Name(w) << " \"" << label->text().toStdString() << "\"";
    EXPECT_LE(text.height(), room.height()) << where << Name(w);
  } else if (const auto* button = qobject_cast<const QAbstractButton*>(w)) {
    if (button->text().isEmpty()) return;
    EXPECT_LE(fm.horizontalAdvance(Plain(button->text())), w->width())
        << where << Name(w) << " \"" << button->text().toStdString() << "\"";
    EXPECT_LE(fm.height(), w->height()) << where << Name(w);
  } else if (const auto* group = qobject_cast<const QGroupBox*>(w)) {
    EXPECT_LE(fm.horizontalAdvance(Plain(group->title())), w->width())
        << where << Name(w) << " \"" << group->title().toStdString() << "\"";
    EXPECT_LE(group->minimumSizeHint().width(), w->width()) << where << Name(w);
  } else if (const auto* combo = qobject_cast<const QComboBox*>(w)) {
    const int arrow = w->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, w);
    EXPECT_LE(fm.horizontalAdvance(combo->currentText()) + arrow, w->width())
        << where << Name(w) << " \"" << combo->currentText().toStdString() << "\"";
    EXPECT_LE(fm.height(), w->height()) << where << Name(w);
  } else if (const auto* edit = qobject_cast<const QLineEdit*>(w)) {
    EXPECT_LE(fm.height(), room.height()) << where << Name(w);
    // A read-only box shows its whole text, unless its hint holds it.
    if (edit->isReadOnly() && edit->toolTip() != edit->text()) {
      EXPECT_LE(fm.horizontalAdvance(edit->text()), room.width())
          << where << Name(w) << " \"" << edit->text().toStdString() << "\"";
    }
  }
}

// A control that stands inside a group drawn beside it (the modes' "-"), and the name box that
// stands on the rule group's top edge where its caption would be, are placed over a sibling on
// purpose.
bool PlacedOver(const QWidget* a, const QWidget* b) {
  if (qobject_cast<const QGroupBox*>(b) && b->geometry().contains(a->geometry())) return true;
  if (qobject_cast<const QGroupBox*>(a) && a->geometry().contains(b->geometry())) return true;
  return (a->objectName() == QLatin1String("eModeName") &&
          b->objectName() == QLatin1String("gbUser")) ||
         (b->objectName() == QLatin1String("eModeName") &&
          a->objectName() == QLatin1String("gbUser"));
}

// A control the user works says what it is: by its own text, a label made its buddy, or a hint.
void ExpectNamed(const QWidget* w, const QWidget* top, const std::string& where) {
  if (!w->isEnabled() || !w->toolTip().isEmpty()) return;
  if (const auto* button = qobject_cast<const QAbstractButton*>(w)) {
    EXPECT_FALSE(Plain(button->text()).trimmed().isEmpty()) << where << Name(w) << " is unnamed";
    return;
  }
  if (!qobject_cast<const QComboBox*>(w) && !qobject_cast<const QLineEdit*>(w) &&
      !qobject_cast<const QAbstractSlider*>(w)) {
    return;
  }
  if (qobject_cast<const QComboBox*>(w->parentWidget())) return;  // the box's own edit
  for (const QLabel* label : top->findChildren<QLabel*>()) {
    if (label->buddy() == w) return;
  }
  ADD_FAILURE() << where << Name(w) << " has neither a label nor a hint";
}

void ExpectFits(QWidget* top, const std::string& where, bool named) {
  for (QWidget* w : top->findChildren<QWidget*>()) {
    if (!w->isVisibleTo(top) || w->isWindow()) continue;
    ExpectTextFits(w, where);
    if (named) ExpectNamed(w, top, where);
    const QWidget* parent = w->parentWidget();
    EXPECT_TRUE(parent->rect().contains(w->geometry()))
        << where << Name(w) << " leaves " << Name(parent);
    for (QWidget* sibling : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
      if (sibling <= w || !sibling->isVisibleTo(top) || sibling->isWindow()) continue;
      if (PlacedOver(w, sibling)) continue;
      EXPECT_FALSE(w->geometry().intersects(sibling->geometry()))
          << where << Name(w) << " overlaps " << Name(sibling);
    }
  }
}

class WindowFitTest : public ::testing::Test {
 protected:
  TempDir dir;
  RecordingTone tone;
  FakeKeyState keys;
  RecordingBackend input;
  SteadyClock clock;
  NullDiagnostics diag;
  StatusMailbox statuses;
  std::unique_ptr<SessionController> controller;
  std::unique_ptr<MainWindow> form;
  QSize hint;  // the window's size hint at start

  void SetUp() override { Make(LoadProgramSettings(dir.File("conf.ini"))); }

  void Make(const ProgramSettings& settings) {
    form.reset();
    controller = std::make_unique<SessionController>(
        ControllerEnv{tone, input, keys, diag, clock,
                      [](int) { return std::vector<std::string>{}; }},
        ControllerSettingsOf(settings), [this](const ControllerStatus& s) { statuses.Put(s); });
    MainWindowEnv env{*controller,
                      statuses,
                      keys,
                      "none",
                      settings,
                      dir.path.string(),
                      [](const std::string&, const std::string&) {}};
    // Every warning the window can give, at its longest.
    env.uinput_unusable = true;
    env.pause_key_text = "the PC pause key cannot work";
    form = std::make_unique<MainWindow>(std::move(env));
    controller->Start();
    hint = form->sizeHint();
    // The offscreen screen is smaller than the window: the window is given its hint.
    if (!settings.window.width) form->resize(hint);
    form->show();
    Settle();
  }

  void TearDown() override {
    form.reset();
    controller.reset();
  }

  void Settle() {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  }

  bool Scrolls() const {
    return form->windowScroll->horizontalScrollBar()->isVisible() ||
           form->windowScroll->verticalScrollBar()->isVisible();
  }

  // The state fits, every control named, in the window of the size it had from the start.
  void Check(const std::string& where) {
    Settle();
    form->SizeWindow();  // as the status tick that the editor wakes does
    Settle();
    ExpectFits(form.get(), where + ": ", true);
    EXPECT_EQ(form->sizeHint(), hint) << where;
    EXPECT_EQ(form->size(), hint) << where << ": the window keeps its size";
    EXPECT_FALSE(Scrolls()) << where << ": the window holds the state without scrolling";
  }

  void SetRule(int action, int reaction) {
    auto* row = const_cast<ControlPair*>(&form->editor->rows().front());
    row->action_box->setCurrentIndex(action);
    row->reaction_box->setCurrentIndex(reaction);
    form->editor->cbUserActionChange(row);
  }
};

ControllerStatus Searching() {
  ControllerStatus status;
  status.state = LinkState::kSearching;
  status.ports = {"/dev/rfcomm0", "/dev/ttyACM0", "/dev/ttyUSB0"};
  status.unavailable_ports = {
      {"/dev/ttyUSB1", "permission denied: join the dialout group, then log in again"}};
  status.reason = LinkReason::kCannotOpen;
  status.reason_port = "/dev/ttyUSB1";
  status.reason_detail = "permission denied";
  return status;
}

ControllerStatus Connected(LinkState state, const std::string& device) {
  ControllerStatus status;
  status.state = state;
  status.paused = state != LinkState::kRunning;
  status.port = "/dev/ttyACM0";
  status.device = device;
  status.ports = {"/dev/ttyACM0"};
  status.sample = {-1023, 512, 1000};
  status.sample_label = "Acc x: -1023\nAcc y: 512\nAcc z: 1000";
  status.sample_rate = state == LinkState::kRunning ? 720 : 0;
  status.latency_ms = 12.25;
  return status;
}

TEST_F(WindowFitTest, EveryStateFitsTheWindowOfOneSize) {
  const bool german = QLocale().language() == QLocale::German;
  if (german) {
    EXPECT_EQ(form->bConnect->text(), QStringLiteral("Verbinden")) << "the German translation";
  }
  const struct {
    std::string what;
    std::function<void()> enter;
  } states[] = {
      {"searching", [&] { form->ShowStatus(Searching()); }},
      {"LFS mouse", [&] { form->editor->SelectMode(1); }},
      {"Mouse", [&] { form->editor->SelectMode(0); }},
      {"paused", [&] { form->ShowStatus(Connected(LinkState::kPaused, "microbit")); }},
      {"running", [&] { form->ShowStatus(Connected(LinkState::kRunning, "microbit")); }},
      {"plain stream", [&] { form->ShowStatus(Connected(LinkState::kRunning, "stream")); }},
      {"a command failed",
       [&] {
         ControllerStatus status = Connected(LinkState::kRunning, "stream");
         status.failed_command = "xdg-open https://example.invalid/a/rather/long/address";
         status.failed_command_reason = "No such file or directory";
         form->ShowStatus(status);
       }},
      {"LFS mouse, running", [&] { form->editor->SelectMode(1); }},
      {"a new user mode",
       [&] {
         form->editor->bAddModeClick();
         ASSERT_EQ(form->editor->SelectedMode(), form->editor->FindMode("User1"));
       }},
      {"searching in a user mode", [&] { form->ShowStatus(Searching()); }},
      {"the phone's browser, its code shown",
       [&] {
         form->editor->SelectMode(0);
         form->cbDevice->setCurrentIndex(form->cbDevice->findData(QStringLiteral("browser")));
         form->cbDeviceChange();
         PairingView view;
         view.address = "192.168.1.23:8443";
         view.url = "https://" + view.address + "/#t=" + std::string(32, 'a');
         view.fingerprint = QStringLiteral("AB:").repeated(32).chopped(1).toStdString();
         view.certificate = CertificateMade::kRemade;
         view.lan = {"192.168.1.23", "10.0.0.5"};
         form->ShowPairing(view);
         ASSERT_EQ(form->portsPage->currentWidget(), form->pairingPanel);
       }},
      {"the phone's browser connected",
       [&] {
         ControllerStatus status = Connected(LinkState::kRunning, "browser");
         status.port = "192.168.1.40:50123";
         form->ShowStatus(status);
       }},
      {"a user mode again", [&] { form->editor->SelectMode(form->editor->FindMode("User1")); }},
  };
  for (const auto& state : states) {
    state.enter();
    Check(state.what);
  }
  // Every reaction panel, with an axis action and with a key action, and so every action and
  // repeat panel.
  for (const int action : {0, kFirstKeyAction}) {
    for (int reaction = 0; reaction < kReactionCount; ++reaction) {
      SetRule(action, reaction);
      Check("action " + std::to_string(action) + ", reaction " + std::to_string(reaction));
    }
  }
  form->ShowStatus(Connected(LinkState::kRunning, "phone"));
  Check("running in a user mode");
}

// The program never grows the window, and the user can make it smaller than its hint: the
// content then scrolls.
TEST_F(WindowFitTest, TheUserCanShrinkTheWindowBack) {
  form->editor->bAddModeClick();
  SetRule(0, kReactionCommandLine);
  Settle();
  const QSize larger = hint * 3 / 2;
  form->resize(larger);
  Settle();
  EXPECT_EQ(form->size(), larger);
  form->resize(hint);
  Settle();
  EXPECT_EQ(form->size(), hint);
  EXPECT_FALSE(Scrolls());
  const QSize small = hint / 2;
  ASSERT_LE(form->minimumSize().width(), small.width());
  ASSERT_LE(form->minimumSize().height(), small.height());
  form->resize(small);
  Settle();
  EXPECT_EQ(form->size(), small);
  EXPECT_TRUE(Scrolls()) << "what the window cannot show is in reach by scrolling";
  form->ShowStatus(Searching());
  form->editor->SelectMode(0);
  Settle();
  form->SizeWindow();
  EXPECT_EQ(form->size(), small) << "a new state leaves the window as the user made it";
  EXPECT_EQ(form->sizeHint(), hint);
}

// conf.ini's window_size: a size larger than needed comes back as it was, and the user can still
// make the window as small as its hint; one below the window's least size gives that size.
TEST_F(WindowFitTest, TheSavedSizeComesBackAndCanShrink) {
  struct Case {
    QSize saved;
    bool larger;
  };
  for (const Case& c : {Case{hint + QSize(300, 200), true}, Case{QSize(20, 10), false}}) {
    ProgramSettings settings = LoadProgramSettings(dir.File("conf.ini"));
    settings.window.width = c.saved.width();
    settings.window.height = c.saved.height();
    Make(settings);
    EXPECT_EQ(form->sizeHint(), hint);
    if (c.larger) {
      EXPECT_EQ(form->size(), c.saved);
      form->resize(hint);
      Settle();
      EXPECT_EQ(form->size(), hint);
    } else {
      EXPECT_EQ(form->size(), form->minimumSize());
    }
    EXPECT_EQ(form->CurrentSettings().window.width, form->width());
  }
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  InstallTranslations(app);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
