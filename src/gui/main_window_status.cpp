// SPDX-License-Identifier: GPL-3.0-or-later
// The status shown by the main window, its status tick and the handlers of its fixed controls.

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSet>
#include <QSignalBlocker>
#include <QSlider>
#include <QStackedWidget>
#include <QSystemTrayIcon>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "gui/com_port_list.h"
#include "gui/main_window.h"
#include "gui/mode_editor.h"
#include "gui/pairing_panel.h"
#include "gui/qt_key_to_vk.h"
#include "gui/search_hint.h"
#include "gui/status_mailbox.h"
#include "session/session_controller.h"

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

constexpr qint64 kReadoutSpacingMs = 100;

// A readout's label gets a new text many times a second. It keeps a fixed size, grown (never
// shrunk) when a text needs more room, so that a new text repaints the label alone: a label
// whose size may change asks the whole window's layout again with every text. The size is
// measured once for each kind of text, its digits as zeros (the widest), and the kinds
// measured are kept in `sized`.
void ShowReadoutText(QLabel* label, const QString& text, QSet<QString>& sized) {
  if (label->text() == text) return;
  QString kind = text;
  for (QChar& c : kind) {
    if (c.isDigit()) c = QLatin1Char('0');
  }
  const bool fixed = label->minimumSize() == label->maximumSize();
  if (fixed && sized.contains(kind)) return label->setText(text);
  sized.insert(kind);
  label->setText(kind);
  const QSize held = fixed ? label->maximumSize() : label->minimumSize();
  const QSize needed = label->sizeHint().expandedTo(held);
  if (!fixed || needed != held) label->setFixedSize(needed);
  label->setText(text);
}

// Why the last connection ended, and the guide where a permission is missing.
QString ReasonWithGuide(const ControllerStatus& status, const QString& guide_dir) {
  QString reason = ReasonText(status);
  if (status.reason == LinkReason::kCannotOpen && IsPermissionDenied(status.reason_detail)) {
    reason += QLatin1Char(' ') + QCoreApplication::translate("quorvex::MainWindow", "(guide: %1)")
                                     .arg(GuidePath(guide_dir, "permissions.md"));
  }
  return reason;
}

}  // namespace

QString StatusText(LinkState state) {
  switch (state) {
    case LinkState::kRunning:
      return QCoreApplication::translate("quorvex::MainWindow", "Running...");
    case LinkState::kPaused:
      return QCoreApplication::translate("quorvex::MainWindow", "Paused!");
    case LinkState::kConnected:
      return QCoreApplication::translate("quorvex::MainWindow", "Connected");
    case LinkState::kSearching:
      return QCoreApplication::translate("quorvex::MainWindow", "Searching device...");
    case LinkState::kDisconnected:
      break;
  }
  return QCoreApplication::translate("quorvex::MainWindow", "Disconnected");
}

QString ReasonText(const ControllerStatus& status) {
  const QString port = QString::fromStdString(status.reason_port);
  const QString detail = QString::fromStdString(status.reason_detail);
  switch (status.reason) {
    case LinkReason::kNone:
      return {};
    case LinkReason::kCannotOpen:
      // A serial port's permission comes from its group, dialout on Debian.
      if (IsPermissionDenied(status.reason_detail)) {
        return QCoreApplication::translate(
                   "quorvex::MainWindow",
                   "Cannot open %1: permission denied: join the dialout group, then log in again")
            .arg(port);
      }
      return QCoreApplication::translate("quorvex::MainWindow", "Cannot open %1: %2")
          .arg(port, detail.toLower());
    case LinkReason::kNoAnswer:
      return QCoreApplication::translate("quorvex::MainWindow", "No console answered on %1")
          .arg(port);
    case LinkReason::kLinkLost:
      return detail.isEmpty()
                 ? QCoreApplication::translate("quorvex::MainWindow", "The link to %1 was lost")
                       .arg(port)
                 : QCoreApplication::translate("quorvex::MainWindow", "The link to %1 was lost: %2")
                       .arg(port, detail);
    case LinkReason::kProbeSilent:
      return QCoreApplication::translate("quorvex::MainWindow",
                                         "The console on %1 stopped answering")
          .arg(port);
    case LinkReason::kNotTheDevice:
      return QCoreApplication::translate("quorvex::MainWindow",
                                         "%1 sends nothing the program can read")
          .arg(port);
    case LinkReason::kScriptFailed:
      return detail.isEmpty()
                 ? QCoreApplication::translate("quorvex::MainWindow",
                                               "The console on %1 did not run the script")
                       .arg(port)
                 : QCoreApplication::translate("quorvex::MainWindow",
                                               "The console on %1 did not run the script: %2")
                       .arg(port, detail);
    case LinkReason::kLeftAlone:
      return QCoreApplication::translate("quorvex::MainWindow", "Left %1 alone: %2")
          .arg(port, detail);
  }
  return {};
}

bool IsConnected(LinkState state) {
  return state == LinkState::kConnected || state == LinkState::kPaused ||
         state == LinkState::kRunning;
}

void MainWindow::TakeStatuses() {
  if (std::optional<ControllerStatus> next = env.statuses.Take()) ShowStatus(*next);
}

void MainWindow::ShowStatus(const ControllerStatus& next) {
  // While samples flow most statuses differ from the last in the readout alone: those repaint
  // the readout and leave the rest of the window, and its layout, untouched.
  if (DiffersInReadoutOnly(next, status)) {
    status = next;
    readout_due_ = true;
    ScheduleReadout();
    return;
  }
  const bool connected = IsConnected(next.state);
  const bool readout_changed =
      static_cast<const StatusReadout&>(next) != static_cast<const StatusReadout&>(status) ||
      next.state != status.state || next.paused != status.paused;
  if (next.ports != status.ports || port_list->Count() != int(next.ports.size())) {
    port_list->Rebuild(next.ports);
  }
  port_list->ShowUnavailable(next.unavailable_ports);
  if (connected || next.state == LinkState::kSearching) port_list->SelectPath(next.port);
  status = next;

  if (cbAuto_connect->isChecked() != next.auto_connect) {
    const QSignalBlocker quiet(cbAuto_connect);
    cbAuto_connect->setChecked(next.auto_connect);
  }
  ShowLinkState();
  ShowSearchHint();
  const QString reason = connected ? QString() : ReasonWithGuide(next, guide_dir_);
  lReason->setText(reason);
  lReason->setVisible(!reason.isEmpty());
  lCommandFailed->setVisible(!next.failed_command.empty());
  if (!next.failed_command.empty()) {
    lCommandFailed->setText(tr("A rule's command cannot be started: %1 (%2). The rule tries "
                               "again at longer intervals.")
                                .arg(QString::fromStdString(next.failed_command),
                                     QString::fromStdString(next.failed_command_reason)));
  }
  bPause->setEnabled(connected);
  bPause->setText(next.paused ? tr("Start") : tr("Pause"));
  trayPause->setEnabled(connected);
  trayPause->setText(next.paused ? tr("Resume") : tr("Pause"));
  const bool readout_shown = next.state == LinkState::kRunning || next.sample_rate > 0;
  if (lReadout->isVisibleTo(this) != readout_shown) lReadout->setVisible(readout_shown);
  if (!next.last_port.empty() && next.last_port != remembered_port_ &&
      next.last_port != env.settings.last_port) {
    remembered_port_ = next.last_port;
    if (env.remember_port) env.remember_port(next.last_port);
  }
  if (readout_changed) {
    readout_due_ = true;
    ScheduleReadout();
  }
  ShowPhoneLink();
  SizeWindow();
}

bool MainWindow::ReadoutVisible() const {
  return isVisible() && !isMinimized();
}

void MainWindow::ScheduleReadout() {
  // News is painted at once when the last paint is a tenth of a second old, else when it is.
  if (!ReadoutVisible() || readout_timer->isActive()) return;
  const qint64 since = readout_painted_.isValid() ? readout_painted_.elapsed() : kReadoutSpacingMs;
  if (since >= kReadoutSpacingMs) {
    ShowReadout();
  } else {
    readout_timer->start(static_cast<int>(kReadoutSpacingMs - since));
  }
}

void MainWindow::ShowReadout() {
  if (!ReadoutVisible()) return;
  readout_due_ = false;
  readout_timer->stop();
  readout_painted_.start();
  // The rate and the latency change once a second, the sample with each readout.
  if (status.sample_rate != shown_rate_ || status.latency_ms != shown_latency_) {
    shown_rate_ = status.sample_rate;
    shown_latency_ = status.latency_ms;
    ShowReadoutText(lReadout,
                    tr("%1 samples/s, %2 ms")
                        .arg(status.sample_rate, 0, 'f', 0)
                        .arg(status.latency_ms, 0, 'f', 2),
                    readout_sized_);
  }
  ShowReadoutText(lAcc, QString::fromStdString(status.sample_label), readout_sized_);
  tbX->setValue(status.sample.x);
  tbY->setValue(NegatedForBar(status.sample.y));
  tbZ->setValue(NegatedForBar(status.sample.z));
  const bool started = status.state == LinkState::kRunning || status.state == LinkState::kPaused;
  editor->ShowLiveSample(status.sample, started && !status.paused);
  ShowPhoneLink();
}

void MainWindow::StatusTick() {
  editor->RemovePendingRow();
  editor->TrackPointTo();
  editor->FreePendingButton();
  SizeWindow();
  if (!editor->NeedsStatusTick()) status_timer->stop();
}

// The mode area holds what the mode shows, placed by the editor: it keeps the room of the
// largest mode, and grows past it only for what that room cannot hold (the content then
// scrolls; the window keeps its size).
void MainWindow::SizeWindow() {
  QSize extent = mode_room_.isValid() ? mode_room_ : QSize(0, 0);
  for (QWidget* child : modeArea->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
    if (!child->isVisibleTo(modeArea)) continue;
    extent = extent.expandedTo(QSize(RightEdge(child), BottomEdge(child)));
  }
  if (modeArea->minimumSize() != extent) modeArea->setMinimumSize(extent);
  QLayout* content = windowContent->layout();
  content->activate();
  // The help texts take the width of the column the controls above them make, and then the
  // height their wrapped lines need: a layout would give them less and squeeze the controls.
  bool grown = false;
  QList<QLabel*> wrapped{lSearchHint, lReason, lCommandFailed, lNoInput};
  wrapped += rgCOM->findChildren<QLabel*>();  // the ports that cannot be used, with why
  for (QLabel* help : wrapped) {
    const int height = help->isVisibleTo(this) ? help->heightForWidth(help->width()) : 0;
    if (help->minimumHeight() != height) {
      help->setMinimumHeight(height);
      grown = true;
    }
  }
  if (grown) content->activate();
}

QSize MainWindow::sizeHint() const {
  return reserved_size_.isValid() ? reserved_size_ : QWidget::sizeHint();
}

// Small enough for a small screen; the content scrolls.
QSize MainWindow::minimumSizeHint() const {
  const QFontMetrics metrics(font());
  return {metrics.averageCharWidth() * 40, metrics.height() * 12};
}

void MainWindow::ReserveRoom() {
  ensurePolished();  // the style's sizes, as the shown window has them
  mode_room_ = editor->Room();
  const QString hint = lSearchHint->text(), reason = lReason->text();
  const bool hint_hidden = lSearchHint->isHidden(), reason_hidden = lReason->isHidden();
  const std::string denied = "permission denied: join the dialout group, then log in again";
  lSearchHint->setText(SearchHintText(
      {"auto", {"/dev/rfcomm0", "/dev/ttyUSB0"}, {{"/dev/ttyACM0", denied}}}, guide_dir_));
  ControllerStatus failed;
  failed.reason = LinkReason::kCannotOpen;
  failed.reason_port = "/dev/ttyACM0";
  failed.reason_detail = denied;
  lReason->setText(ReasonWithGuide(failed, guide_dir_));
  lSearchHint->show();
  lReason->show();
  // Twice: the help texts take their heights from the widths that the first pass gives them.
  SizeWindow();
  windowContent->resize(windowContent->layout()->sizeHint());
  windowContent->layout()->activate();
  SizeWindow();
  reserved_size_ = windowContent->layout()->sizeHint();
  lSearchHint->setText(hint);
  lReason->setText(reason);
  lSearchHint->setHidden(hint_hidden);
  lReason->setHidden(reason_hidden);
  setMinimumSize(minimumSizeHint());
}

void MainWindow::cbAuto_connectClick() {
  controller.SetAutoConnect(cbAuto_connect->isChecked());
  ShowLinkState();
}

void MainWindow::cbPauseKeyChange() {
  const bool keyboard = cbPauseKey->currentIndex() == 0;
  ePauseKey->setVisible(keyboard);
  controller.SetPauseKeyChoice(cbPauseKey->currentIndex());
  // The group takes the edit's room back at once, also in a window not yet shown.
  gbPause->layout()->invalidate();
  windowContent->layout()->invalidate();
  windowContent->layout()->activate();
}

void MainWindow::ePauseKeyKeyDown(uint32_t vk) {
  ePauseKey->setText(PauseKeyText(vk));
  pause_vk_ = vk;
  controller.SetPauseKey(vk);
  rgCOM->setFocus();
}

void MainWindow::bPauseClick() {
  controller.TogglePause();
}

void MainWindow::cbSoundClick() {
  controller.SetSound(cbSound->isChecked());
}
void MainWindow::cbDeviceChange() {
  controller.SetDevice(cbDevice->currentData().toString().toStdString());
  ShowDevicePage();
}

void MainWindow::bPairPhoneClick() {
  const int browser = cbDevice->findData(QStringLiteral("browser"));
  if (browser >= 0) cbDevice->setCurrentIndex(browser);
  controller.PairPhone({});
  ShowDevicePage();
}

void MainWindow::ShowPairing(const PairingView& view) {
  pairingPanel->Show(view);
  code_expired_ = false;
  if (!view.no_address && view.error.empty() && BrowserChosen()) {
    pairing_timer->start();
  } else {
    pairing_timer->stop();
  }
  ShowPhoneLink();
}

bool MainWindow::BrowserChosen() const {
  return cbDevice->currentData().toString() == QLatin1String("browser");
}

void MainWindow::ShowDevicePage() {
  portsPage->setCurrentWidget(BrowserChosen() ? static_cast<QWidget*>(pairingPanel) : portsItems);
  if (!BrowserChosen()) {
    // The server stops with the choice; choosing the browser again brings a new code.
    pairing_timer->stop();
    code_expired_ = false;
  }
  ShowLinkState();
  ShowSearchHint();
  SizeWindow();
}

// The bold state line and the connection's button. The phone comes by itself to the code it
// scanned, so the PC has no Connect for it: the line says that the phone is awaited.
void MainWindow::ShowLinkState() {
  const bool connected = IsConnected(status.state);
  const bool phone = BrowserChosen() && !connected;
  lConnected->setText(phone && status.state == LinkState::kSearching
                          ? tr("Waiting for the phone...")
                          : StatusText(status.state));
  bConnect->setText(connected ? tr("Disconnect") : tr("Connect"));
  // "Disconnect" is always there while connected; "Connect" is the user's while not searching.
  bConnect->setEnabled(connected || (!cbAuto_connect->isChecked() && !phone));
  bConnect->setToolTip(phone ? tr("The phone connects by itself when it opens the code")
                             : QString());
  if (tray) tray->setToolTip(windowTitle() + QLatin1Char('\n') + lConnected->text());
}

// The pairing panel says what to do with the phone's browser, and no port is searched then.
void MainWindow::ShowSearchHint() {
  const bool hint = status.state == LinkState::kSearching && !BrowserChosen();
  lSearchHint->setVisible(hint);
  if (!hint) return;
  const SearchFacts facts{cbDevice->currentData().toString().toStdString(), status.ports,
                          status.unavailable_ports};
  lSearchHint->setText(SearchHintText(facts, guide_dir_));
}

void MainWindow::ShowPhoneLink() {
  const bool phone = status.device == "browser" && IsConnected(status.state);
  pairingPanel->ShowPhone(phone ? status.port : std::string(),
                          int(std::lround(status.sample_rate)));
  // A phone scanning an expired code would be told to scan the new one: there is one.
  if (code_expired_ && !phone && BrowserChosen()) {
    code_expired_ = false;
    controller.PairPhone({});
  }
}

void MainWindow::cbRotateXClick() {
  controller.SetRotateX(cbRotateX->isChecked());
}
void MainWindow::cbRotateYClick() {
  controller.SetRotateY(cbRotateY->isChecked());
}
void MainWindow::cbRotateKeysClick() {
  controller.SetRotateKeys(cbRotateKeys->isChecked());
}

void MainWindow::cbLockRotationClick() {
  cbRotation->setEnabled(cbLockRotation->isChecked());
  controller.SetLockRotation(cbLockRotation->isChecked());
}

void MainWindow::cbRotationChange() {
  rotation_ = cbRotation->currentText().toInt();
  controller.SetRotation(rotation_);
}

void MainWindow::sbSmoothChange() {
  controller.SetSmoothing(sbSmooth->value());
  lSmooth->setText(QString::number(sbSmooth->value()));
}

}  // namespace quorvex
