// SPDX-License-Identifier: GPL-3.0-or-later
// The window's design: every fixed control with its name, caption, hint and range, in layouts
// that give each text the room its font needs. The controls of the mode list and the rule editor
// are the mode editor's, placed on `modeArea`.

#include <QBoxLayout>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QStackedWidget>
#include <QTimer>
#include <initializer_list>

#include "core/vocabularies.h"
#include "devices/browser/pairing.h"
#include "devices/device_registry.h"
#include "gui/app_icon.h"
#include "gui/main_window.h"
#include "gui/named.h"
#include "gui/pairing_panel.h"
#include "gui/readout_bar.h"
#include "gui/search_hint.h"
#include "modes/paths.h"
#include "quorvex_version.h"
#include "session/session_controller.h"

namespace quorvex {

namespace {

QSlider* AccBar(QWidget* parent, const char* name, Qt::Orientation orientation) {
  auto* bar = Named(new ReadoutBar(orientation, parent), name);
  bar->setRange(-600, 600);
  bar->setValue(0);
  bar->setEnabled(false);  // shows the sample; not an input
  if (orientation == Qt::Vertical) bar->setMinimumHeight(110);
  return bar;
}

QTimer* Timer(QObject* parent, const char* name, int interval_ms) {
  auto* timer = new QTimer(parent);
  timer->setObjectName(QString::fromLatin1(name));
  timer->setInterval(interval_ms);
  return timer;
}

}  // namespace

void MainWindow::BuildControls() {
  setWindowTitle(QStringLiteral("Quorvex  ") + QLatin1String(kVersion));
  setWindowIcon(AppIcon());
  // 8 points: the desktop's scale and font resolution reach every text.
  QFont form_font(QStringLiteral("MS Sans Serif"));
  form_font.setPointSize(8);
  setFont(form_font);

  lConnected = Named(new QLabel(tr("Disconnected"), this), "lConnected");
  QFont status_font = form_font;
  status_font.setBold(true);
  status_font.setPointSize(12);
  lConnected->setFont(status_font);
  lSearchHint = Named(new QLabel(this), "lSearchHint");
  lSearchHint->setTextFormat(Qt::RichText);
  lSearchHint->setOpenExternalLinks(true);
  lSearchHint->setWordWrap(true);
  lSearchHint->hide();
  guide_dir_ = GuideFolder(ExecutableDir());

  rgCOM = Named(new QGroupBox(tr("Ports"), this), "rgCOM");
  auto* port_items = new QVBoxLayout(rgCOM);
  port_items->setSpacing(0);
  port_items->setContentsMargins(6, 2, 6, 4);
  rgCOMButtons = new QButtonGroup(rgCOM);
  // Room for the ports' names from the start, so that the row keeps its width as ports come.
  for (const char* name : {"Bluetooth (rfcomm00)", "USB modem (ttyACM00)", "USB serial (ttyUSB00)",
                           "emulated plain stream"}) {
    QRadioButton sample(QString::fromLatin1(name));
    sample.setFont(rgCOM->font());
    port_items->addStrut(sample.sizeHint().width());
  }
  bConnect = Named(new QPushButton(tr("Connect"), this), "bConnect");
  cbAuto_connect = Named(new QCheckBox(tr("Auto connect"), this), "cbAuto_connect");
  // The design matches the session's start: searching, so "Connect" is off until unticked.
  cbAuto_connect->setChecked(true);
  bConnect->setEnabled(false);
  lDevice = Named(new QLabel(tr("Device"), this), "lDevice");
  cbDevice = Named(new QComboBox(this), "cbDevice");
  cbDevice->addItem(tr("Automatic"), QStringLiteral("auto"));
  for (const DeviceEntry& entry : Devices()) {
    if (!entry.offered) continue;
    cbDevice->addItem(tr(entry.label), QString::fromUtf8(entry.name));
  }
  cbDevice->setToolTip(tr("Which device the automatic search looks for"));
  lDevice->setBuddy(cbDevice);
  bPairPhone = Named(new QPushButton(tr("Pair a phone"), this), "bPairPhone");
  bPairPhone->setToolTip(
      tr("Shows a code for the phone to scan: the phone's browser becomes the device"));
  pairingPanel = new PairingPanel(this);

  gbPause = Named(new QGroupBox(tr("Pause key"), this), "gbPause");
  gbPause->setToolTip(tr("Set start/pause key"));
  gbPause->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  cbPauseKey = Named(new QComboBox(gbPause), "cbPauseKey");
  cbPauseKey->setToolTip(tr("Set start/pause key"));
  ePauseKey = Named(new QLineEdit(tr("Press here"), gbPause), "ePauseKey");
  ePauseKey->setReadOnly(true);
  ePauseKey->setToolTip(tr("Press here the PC key that starts and pauses"));
  ePauseKey->hide();
  auto* pause_layout = new QVBoxLayout(gbPause);
  pause_layout->setContentsMargins(6, 2, 6, 4);
  pause_layout->addWidget(cbPauseKey);
  pause_layout->addWidget(ePauseKey);
  bPause = Named(new QPushButton(tr("Start"), this), "bPause");
  bPause->setToolTip(tr("Set start/pause to work"));
  bPause->setEnabled(false);
  cbSound = Named(new QCheckBox(tr("Sound"), this), "cbSound");
  cbSound->setToolTip(tr("Enable/disable beeps"));
  cbSound->setChecked(true);
  cbCloseToTray = Named(new QCheckBox(tr("Close to tray"), this), "cbCloseToTray");
  cbCloseToTray->setToolTip(tr("Closing the window keeps the program running in the tray"));

  pAcc = Named(new QFrame(this), "pAcc");
  pAcc->setFrameShape(QFrame::StyledPanel);
  tbX = AccBar(pAcc, "tbX", Qt::Horizontal);
  tbY = AccBar(pAcc, "tbY", Qt::Vertical);
  tbZ = AccBar(pAcc, "tbZ", Qt::Vertical);
  lAcc = Named(new QLabel(tr("Acc:"), pAcc), "lAcc");
  lAcc->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  lReadout = Named(new QLabel(pAcc), "lReadout");
  // Plain text: a label of any format looks for markup in each new text.
  lAcc->setTextFormat(Qt::PlainText);
  lReadout->setTextFormat(Qt::PlainText);
  // The rate has its place while it is hidden, so that the panel does not widen when it shows.
  QSizePolicy readout_policy = lReadout->sizePolicy();
  readout_policy.setRetainSizeWhenHidden(true);
  lReadout->setSizePolicy(readout_policy);
  lReadout->hide();
  // The readout repaints many times a second: its widgets paint their own background, so that
  // the panel's frame beneath them is not painted again with each.
  for (QWidget* live : std::initializer_list<QWidget*>{tbX, tbY, tbZ, lAcc, lReadout}) {
    live->setAutoFillBackground(true);
  }
  // The sample's numbers change all the time: room for the widest of them, so nothing jumps.
  const QFontMetrics metrics(lAcc->font());
  lAcc->setMinimumWidth(metrics.horizontalAdvance(QStringLiteral("Acc y: -00000")));
  // A digit more for the kerning of other digits.
  lReadout->setMinimumWidth(
      metrics.horizontalAdvance(
          tr("%1 samples/s, %2 ms").arg(QStringLiteral("000"), QStringLiteral("00.00"))) +
      metrics.horizontalAdvance(QLatin1Char('0')));
  auto* acc_layout = new QGridLayout(pAcc);
  acc_layout->setContentsMargins(6, 4, 6, 6);
  acc_layout->addWidget(new QLabel(QStringLiteral("X"), pAcc), 0, 0);
  acc_layout->addWidget(tbX, 0, 1, 1, 3);
  acc_layout->addWidget(new QLabel(QStringLiteral("Y"), pAcc), 1, 0, Qt::AlignHCenter);
  acc_layout->addWidget(new QLabel(QStringLiteral("Z"), pAcc), 1, 1, Qt::AlignHCenter);
  acc_layout->addWidget(tbY, 2, 0, Qt::AlignHCenter);
  acc_layout->addWidget(tbZ, 2, 1, Qt::AlignHCenter);
  auto* readings = new QVBoxLayout;
  readings->addWidget(lAcc, 0, Qt::AlignLeft);
  readings->addWidget(lReadout, 0, Qt::AlignLeft);
  readings->addStretch();
  acc_layout->addLayout(readings, 1, 2, 2, 2);
  acc_layout->setColumnStretch(3, 1);

  lReason = Named(new QLabel(this), "lReason");
  lReason->setTextFormat(Qt::PlainText);
  lReason->setWordWrap(true);
  lReason->hide();
  lCommandFailed = Named(new QLabel(this), "lCommandFailed");
  lCommandFailed->setStyleSheet(QStringLiteral("color: #b00000"));
  lCommandFailed->setTextFormat(Qt::PlainText);
  lCommandFailed->setWordWrap(true);
  lCommandFailed->hide();
  lNoInput = Named(new QLabel(this), "lNoInput");
  lNoInput->setStyleSheet(QStringLiteral("color: #b00000"));
  lNoInput->setTextFormat(Qt::PlainText);
  lNoInput->setWordWrap(true);
  lNoInput->hide();
  // The help texts wrap in the width that the controls above them give the column.
  for (QLabel* help : {lSearchHint, lReason, lCommandFailed, lNoInput}) {
    help->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Minimum);
  }

  // The mode list and the panel of the mode shown; the editor places them on this area.
  modeArea = Named(new QWidget(this), "modeArea");

  // The "Mouse" panel; the mode list places and shows it while the Mouse mode is selected.
  gbMouseSmooth = Named(new QGroupBox(tr("Mouse"), modeArea), "gbMouseSmooth");
  gbMouseSmooth->hide();
  sbSmooth = Named(new QScrollBar(Qt::Horizontal, gbMouseSmooth), "sbSmooth");
  sbSmooth->setRange(1, 5);
  sbSmooth->setPageStep(1);
  sbSmooth->setValue(4);
  sbSmooth->setMinimumWidth(120);
  sbSmooth->setToolTip(
      tr("Smoothing of the pointer: 1 follows the device at once, 5 smooths most"));
  sbSmooth->setAccessibleName(tr("Smoothing"));
  lSmooth = Named(new QLabel(QStringLiteral("4"), gbMouseSmooth), "lSmooth");
  lSmooth->setToolTip(sbSmooth->toolTip());
  cbRotateX = Named(new QCheckBox(tr("Rotate X"), gbMouseSmooth), "cbRotateX");
  cbRotateX->setToolTip(tr("Rotates phone orientation up side down"));
  cbRotateY = Named(new QCheckBox(tr("Rotate Y"), gbMouseSmooth), "cbRotateY");
  cbRotateY->setToolTip(tr("Rotates phone orientation left to right"));
  cbRotateKeys = Named(new QCheckBox(tr("Rotate X Keys"), gbMouseSmooth), "cbRotateKeys");
  cbRotateKeys->setToolTip(tr("When you want to hold the phone up side down"));
  lRotate = Named(new QLabel(tr("Rotate:"), gbMouseSmooth), "lRotate");
  cbRotation = Named(new QComboBox(gbMouseSmooth), "cbRotation");
  for (const char* item : {"0", "90", "180", "270"}) cbRotation->addItem(QString::fromLatin1(item));
  cbRotation->setCurrentIndex(1);
  lRotate->setBuddy(cbRotation);
  cbLockRotation = Named(new QCheckBox(tr("Lock auto rotation"), gbMouseSmooth), "cbLockRotation");
  cbLockRotation->setChecked(true);
  auto* mouse_layout = new QGridLayout(gbMouseSmooth);
  mouse_layout->setContentsMargins(6, 2, 6, 4);
  mouse_layout->setVerticalSpacing(2);
  mouse_layout->addWidget(sbSmooth, 0, 0, 1, 2);
  mouse_layout->addWidget(lSmooth, 0, 2);
  mouse_layout->addWidget(cbRotateX, 1, 0, 1, 3);
  mouse_layout->addWidget(cbRotateY, 2, 0, 1, 3);
  mouse_layout->addWidget(cbRotateKeys, 3, 0, 1, 3);
  mouse_layout->addWidget(lRotate, 4, 0);
  mouse_layout->addWidget(cbRotation, 4, 1, Qt::AlignLeft);
  mouse_layout->addWidget(cbLockRotation, 5, 0, 1, 3);
  mouse_layout->setColumnStretch(1, 1);
  gbMouseSmooth->adjustSize();

  img = Named(new QWidget(this), "img");
  img->setGeometry(8, 250, 177, 129);
  img->hide();
  img->setMouseTracking(true);

  // Developer diagnostics, never shown, and so outside the layouts.
  bStart = Named(new QPushButton(QStringLiteral("Start"), this), "bStart");
  bTest = Named(new QPushButton(QStringLiteral("Test"), this), "bTest");
  mConsole = Named(new QPlainTextEdit(this), "mConsole");
  for (QWidget* hidden : {static_cast<QWidget*>(bStart), static_cast<QWidget*>(bTest),
                          static_cast<QWidget*>(mConsole)}) {
    hidden->hide();
  }

  // Status, then the ports beside the connection's controls and the sample; the modes right.
  auto* controls = new QVBoxLayout;
  controls->setSpacing(4);
  controls->addWidget(bConnect);
  controls->addWidget(cbAuto_connect);
  auto* device_row = new QHBoxLayout;
  device_row->addWidget(lDevice);
  device_row->addWidget(cbDevice, 1);
  controls->addLayout(device_row);
  controls->addWidget(bPairPhone);
  controls->addWidget(gbPause);
  controls->addWidget(bPause);
  controls->addWidget(cbSound);
  controls->addWidget(cbCloseToTray);
  controls->addStretch();

  auto* middle = new QHBoxLayout;
  portsItems = Named(new QWidget(this), "portsItems");
  auto* ports_column = new QVBoxLayout(portsItems);
  ports_column->setContentsMargins(0, 0, 0, 0);
  ports_column->addWidget(rgCOM);
  ports_column->addStretch();
  portsPage = Named(new QStackedWidget(this), "portsPage");
  portsPage->addWidget(portsItems);
  portsPage->addWidget(pairingPanel);
  middle->addWidget(portsPage, 0, Qt::AlignTop);
  middle->addLayout(controls);
  middle->addWidget(pAcc, 0, Qt::AlignTop);

  auto* left = new QVBoxLayout;
  left->setSpacing(2);
  left->addWidget(lConnected);
  left->addWidget(lSearchHint);
  left->addSpacing(4);
  left->addLayout(middle);
  left->addWidget(lReason);
  left->addWidget(lCommandFailed);
  left->addWidget(lNoInput);
  left->addStretch();

  // The content scrolls where the window is smaller than a state needs: the window keeps the
  // size it has, and the user can make it smaller than its content.
  windowContent = Named(new QWidget(this), "windowContent");
  auto* content_layout = new QHBoxLayout(windowContent);
  content_layout->setContentsMargins(8, 4, 8, 8);
  content_layout->setSpacing(8);
  content_layout->addLayout(left);
  content_layout->addWidget(modeArea, 1, Qt::AlignTop | Qt::AlignLeft);
  windowScroll = Named(new QScrollArea(this), "windowScroll");
  windowScroll->setFrameShape(QFrame::NoFrame);
  windowScroll->setWidgetResizable(true);
  windowScroll->setWidget(windowContent);
  auto* window_layout = new QVBoxLayout(this);
  window_layout->setContentsMargins(0, 0, 0, 0);
  window_layout->addWidget(windowScroll);

  status_timer = Timer(this, "status_timer", 50);
  readout_timer = Timer(this, "readout_timer", 100);
  readout_timer->setSingleShot(true);
  pairing_timer = Timer(this, "pairing_timer", int(kTokenLifeMs));
  pairing_timer->setSingleShot(true);
}

}  // namespace quorvex
