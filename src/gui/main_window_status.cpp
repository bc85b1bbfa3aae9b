// The three timers of the main window and the handlers of its fixed controls.

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSlider>
#include <QTimer>
#include <algorithm>
#include <cstdint>

#include "gui/com_port_list.h"
#include "gui/main_window.h"
#include "gui/mode_editor.h"
#include "gui/qt_key_to_vk.h"
#include "serial/my_serial.h"
#include "session/connection_manager.h"
#include "session/console.h"
#include "session/key_state.h"
#include "session/pause_controls.h"
#include "session/stream_reader.h"

namespace quorvex {

namespace {

int RightEdge(const QWidget* w) {
  return w->x() + w->width();
}
int BottomEdge(const QWidget* w) {
  return w->y() + w->height();
}

// -v without overflow: the most negative sample has no positive counterpart in 32 bits.
int NegatedForBar(int32_t v) {
  return v == INT32_MIN ? INT32_MAX : -v;
}

}  // namespace

void TForm1::Timer1Timer() {
  // 1.
  if (!serial->IsOpen()) session.connected = 0;
  // 2, 3.
  UpdateStatus();
  // 4.
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    session.screen_width = screen->geometry().width();
    session.screen_height = screen->geometry().height();
  }
  // 5, 6, 7.
  editor->RemovePendingRow();
  editor->TrackPointTo();
  editor->FreePendingButton();
  // 8. The PC pause key, seen whichever program has the focus.
  if (cbPauseKey->currentIndex() == 0 &&
      env.key_state.PressedSincePreviousPoll(session.pause_vk.load())) {
    if (session.skip_pause_press) {
      session.skip_pause_press = 0;
    } else {
      TogglePause(session, *console, env.tone);
    }
  }
  // 9.
  if (session.connected.load() && !session.started.load()) console->StartPhoneScript();
  // 10.
  const bool connected = session.connected.load() != 0;
  bPause->setEnabled(connected);
  bPause->setText(session.paused.load() ? QStringLiteral("Start") : QStringLiteral("Pause"));
  // 11.
  tbX->setValue(session.acc.x);
  tbY->setValue(NegatedForBar(session.acc.y));
  tbZ->setValue(NegatedForBar(session.acc.z));
  // 12, 13.
  SizeWindow();
}

void TForm1::UpdateStatus() {
  const bool connected = session.connected.load() != 0;
  Label22->hide();
  QString text;
  if (connected && session.started.load()) {
    text = session.paused.load() ? QStringLiteral("Paused!") : QStringLiteral("Running...");
  } else if (connected) {
    text = QStringLiteral("Connected");
  } else if (session.searching.load()) {
    text = QStringLiteral("Searching device...");
    Label22->setText(QStringLiteral("Run python bluetooth console in phone!"));
    Label22->show();
  } else {
    text = QStringLiteral("Disconnected");
  }
  lConnected->setText(text);
  lConnected->repaint();
  bConnect->setText(connected ? QStringLiteral("Disconnect") : QStringLiteral("Connect"));
  if (Timer6->isActive() == connected) {
    if (connected) {
      Timer6->stop();
    } else {
      Timer6->start();
    }
  }
}

void TForm1::SizeWindow() {
  const QWidget* panels[] = {editor->mode_panel(), editor->action_panel(),
                             editor->reaction_panel()};
  const QWidget* repeat = editor->gbRRepeat();
  const bool repeat_shown = repeat && repeat->isVisibleTo(this);

  int width = RightEdge(pAcc);
  int height = std::max(0, BottomEdge(editor->bAddMode()));
  for (const QWidget* panel : panels) {
    if (!panel) continue;
    width = std::max(width, RightEdge(panel));
    height = std::max(height, BottomEdge(panel));
  }
  if (repeat_shown) {
    width = std::max(width, RightEdge(repeat));
    height = std::max(height, BottomEdge(repeat));
  }
  // Our layout keeps the connection, pause and sample controls in a block of their own, and the
  // mode list beside it: a short mode panel must not cut them off.
  height = std::max({height, BottomEdge(rgCOM), BottomEdge(cbSound),
                     lNoInput->isVisibleTo(this) ? BottomEdge(lNoInput) : 0});
  width = std::max(width, RightEdge(editor->bAddMode()));
  // The help text hangs below the Mouse panel or beside the list; it is part of the mode's view.
  if (const QWidget* help = editor->lHelp(); help->isVisibleTo(this)) {
    width = std::max(width, RightEdge(help));
    height = std::max(height, BottomEdge(help));
  }
  resize(width + 15, height + 30);
}

void TForm1::tAccTimer() {
  reader->Tick();
}

void TForm1::Timer6Timer() {
  connection->Timer6Timer();
}

void TForm1::bConnectClick() {
  connection->bConnectClick();
}

void TForm1::cbAuto_connectClick() {
  connection->cbAuto_connectClick(cbAuto_connect->isChecked());
}

void TForm1::cbPauseKeyChange() {
  const bool keyboard = cbPauseKey->currentIndex() == 0;
  ePauseKey->setVisible(keyboard);
  gbPause->resize(gbPause->width(), keyboard ? 65 : 44);
  SendPauseKeyChoice(session, *console, cbPauseKey->currentIndex());
}

void TForm1::ePauseKeyKeyDown(uint32_t vk) {
  ePauseKey->setText(PauseKeyText(vk));
  session.pause_vk = vk;
  session.skip_pause_press = 1;
  rgCOM->setFocus();
}

void TForm1::bPauseClick() {
  TogglePause(session, *console, env.tone);
}

void TForm1::cbSoundClick() {
  session.sound = cbSound->isChecked();
}
void TForm1::cbRotateXClick() {
  session.rotate_phoneX = cbRotateX->isChecked();
}
void TForm1::cbRotateYClick() {
  session.rotate_phoneY = cbRotateY->isChecked();
}
void TForm1::cbRotateKeysClick() {
  session.rotateKeys = cbRotateKeys->isChecked();
}

void TForm1::cbLockRotationClick() {
  cbRotation->setEnabled(cbLockRotation->isChecked());
  SetLockRotation(session, *console, cbLockRotation->isChecked());
}

void TForm1::cbRotationChange() {
  SetRotation(session, *console, cbRotation->currentText().toInt());
}

void TForm1::sbSmoothChange() {
  session.mouse_smooth = sbSmooth->value();
  lSmooth->setText(QString::number(sbSmooth->value()));
}

}  // namespace quorvex
