// The status shown by the main window, its status tick and the handlers of its fixed controls.

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSlider>
#include <QTimer>
#include <algorithm>
#include <cstdint>

#include "gui/com_port_list.h"
#include "gui/main_window.h"
#include "gui/mode_editor.h"
#include "gui/qt_key_to_vk.h"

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

QString StatusText(LinkState state) {
  switch (state) {
    case LinkState::kRunning:
      return QStringLiteral("Running...");
    case LinkState::kPaused:
      return QStringLiteral("Paused!");
    case LinkState::kConnected:
      return QStringLiteral("Connected");
    case LinkState::kSearching:
      return QStringLiteral("Searching device...");
    case LinkState::kDisconnected:
      break;
  }
  return QStringLiteral("Disconnected");
}

QString ReasonText(const ControllerStatus& status) {
  const QString port = QString::fromStdString(status.reason_port);
  const QString detail = QString::fromStdString(status.reason_detail);
  switch (status.reason) {
    case LinkReason::kNone:
      return {};
    case LinkReason::kCannotOpen:
      return QStringLiteral("Cannot open %1: %2").arg(port, detail.toLower());
    case LinkReason::kNoAnswer:
      return QStringLiteral("No console answered on %1").arg(port);
    case LinkReason::kLinkLost:
      return detail.isEmpty() ? QStringLiteral("The link to %1 was lost").arg(port)
                              : QStringLiteral("The link to %1 was lost: %2").arg(port, detail);
    case LinkReason::kProbeSilent:
      return QStringLiteral("The console on %1 stopped answering").arg(port);
    case LinkReason::kNotTheDevice:
      return QStringLiteral("%1 sends nothing the program can read").arg(port);
    case LinkReason::kScriptFailed:
      return detail.isEmpty()
                 ? QStringLiteral("The console on %1 did not run the script").arg(port)
                 : QStringLiteral("The console on %1 did not run the script: %2").arg(port, detail);
  }
  return {};
}

void MainWindow::ShowStatus(const ControllerStatus& next) {
  const bool connected = next.state == LinkState::kConnected || next.state == LinkState::kPaused ||
                         next.state == LinkState::kRunning;
  if (next.ports != status.ports || port_list->Count() != int(next.ports.size())) {
    port_list->Rebuild(next.ports);
  }
  if (connected || next.state == LinkState::kSearching) port_list->SelectPath(next.port);
  status = next;

  lConnected->setText(StatusText(next.state));
  lSearchHint->setVisible(next.state == LinkState::kSearching);
  if (next.state == LinkState::kSearching) {
    lSearchHint->setText(QStringLiteral("Run python bluetooth console in phone!"));
  }
  const QString reason = connected ? QString() : ReasonText(next);
  lReason->setText(reason);
  lReason->setVisible(!reason.isEmpty());
  bConnect->setText(connected ? QStringLiteral("Disconnect") : QStringLiteral("Connect"));
  // "Disconnect" is always there while connected; "Connect" is the user's while not searching.
  bConnect->setEnabled(connected || !next.auto_connect);
  if (cbAuto_connect->isChecked() != next.auto_connect) {
    const QSignalBlocker quiet(cbAuto_connect);
    cbAuto_connect->setChecked(next.auto_connect);
  }
  bPause->setEnabled(connected);
  bPause->setText(session.paused.load() ? QStringLiteral("Start") : QStringLiteral("Pause"));
  lReadout->setVisible(next.state == LinkState::kRunning || next.sample_rate > 0);
  lReadout->setText(QStringLiteral("%1 samples/s, %2 ms")
                        .arg(next.sample_rate, 0, 'f', 0)
                        .arg(next.latency_ms, 0, 'f', 2));
  SizeWindow();
}

void MainWindow::ShowSample(const QString& label, const XYZ& sample) {
  lAcc->setText(label);
  tbX->setValue(sample.x);
  tbY->setValue(NegatedForBar(sample.y));
  tbZ->setValue(NegatedForBar(sample.z));
  editor->ShowLiveSample(sample);
}

void MainWindow::StatusTick() {
  editor->RemovePendingRow();
  editor->TrackPointTo();
  editor->FreePendingButton();
  SizeWindow();
  if (!editor->NeedsStatusTick()) status_timer->stop();
}

void MainWindow::SizeWindow() {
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
                     lNoInput->isVisibleTo(this) ? BottomEdge(lNoInput) : 0,
                     lReason->isVisibleTo(this) ? BottomEdge(lReason) : 0});
  width = std::max(width, RightEdge(editor->bAddMode()));
  // The help text hangs below the Mouse panel or beside the list; it is part of the mode's view.
  if (const QWidget* help = editor->lHelp(); help->isVisibleTo(this)) {
    width = std::max(width, RightEdge(help));
    height = std::max(height, BottomEdge(help));
  }
  resize(width + 15, height + 30);
}

void MainWindow::cbAuto_connectClick() {
  controller.SetAutoConnect(cbAuto_connect->isChecked());
  bConnect->setEnabled(session.connected.load() || !cbAuto_connect->isChecked());
}

void MainWindow::cbPauseKeyChange() {
  const bool keyboard = cbPauseKey->currentIndex() == 0;
  ePauseKey->setVisible(keyboard);
  gbPause->resize(gbPause->width(), keyboard ? 65 : 44);
  controller.SetPauseKeyChoice(cbPauseKey->currentIndex());
}

void MainWindow::ePauseKeyKeyDown(uint32_t vk) {
  ePauseKey->setText(PauseKeyText(vk));
  controller.SetPauseKey(vk);
  rgCOM->setFocus();
}

void MainWindow::bPauseClick() {
  controller.TogglePauseClick();
}

void MainWindow::cbSoundClick() {
  session.sound = cbSound->isChecked();
}
void MainWindow::cbRotateXClick() {
  session.rotate_phoneX = cbRotateX->isChecked();
}
void MainWindow::cbRotateYClick() {
  session.rotate_phoneY = cbRotateY->isChecked();
}
void MainWindow::cbRotateKeysClick() {
  session.rotateKeys = cbRotateKeys->isChecked();
}

void MainWindow::cbLockRotationClick() {
  cbRotation->setEnabled(cbLockRotation->isChecked());
  controller.SetLockRotation(cbLockRotation->isChecked());
}

void MainWindow::cbRotationChange() {
  controller.SetRotation(cbRotation->currentText().toInt());
}

void MainWindow::sbSmoothChange() {
  session.mouse_smooth = sbSmooth->value();
  lSmooth->setText(QString::number(sbSmooth->value()));
}

}  // namespace quorvex
