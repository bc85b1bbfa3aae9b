// The window's design: every fixed control with its name, caption, hint, range and place. The
// controls of the mode list and the rule editor are the mode editor's.

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QTimer>

#include "core/vocabularies.h"
#include "gui/main_window.h"
#include "quorvex_version.h"

namespace quorvex {

namespace {

template <typename W>
W* Named(W* widget, const char* name, QRect geometry) {
  widget->setObjectName(QString::fromLatin1(name));
  widget->setGeometry(geometry);
  return widget;
}

QSlider* AccBar(QWidget* parent, const char* name, Qt::Orientation orientation, QRect geometry) {
  auto* bar = Named(new QSlider(orientation, parent), name, geometry);
  bar->setRange(-600, 600);
  bar->setValue(0);
  bar->setEnabled(false);  // shows the sample; not an input
  return bar;
}

QLabel* Caption(QWidget* parent, const char* text, QRect geometry) {
  auto* label = new QLabel(QString::fromLatin1(text), parent);
  label->setGeometry(geometry);
  return label;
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
  QFont form_font(QStringLiteral("MS Sans Serif"));
  form_font.setPixelSize(11);
  setFont(form_font);

  lConnected =
      Named(new QLabel(QStringLiteral("Disconnected"), this), "lConnected", QRect(8, 4, 270, 20));
  QFont status_font = form_font;
  status_font.setBold(true);
  status_font.setPixelSize(16);
  lConnected->setFont(status_font);
  lSearchHint = Named(new QLabel(this), "lSearchHint", QRect(8, 24, 270, 14));
  lSearchHint->hide();

  rgCOM = Named(new QGroupBox(QStringLiteral("COMs"), this), "rgCOM", QRect(8, 42, 150, 18));
  rgCOMButtons = new QButtonGroup(rgCOM);
  bConnect =
      Named(new QPushButton(QStringLiteral("Connect"), this), "bConnect", QRect(166, 42, 100, 25));
  cbAuto_connect = Named(new QCheckBox(QStringLiteral("Auto connect"), this), "cbAuto_connect",
                         QRect(166, 71, 110, 19));
  // The design matches the session's start: searching, so "Connect" is off until unticked.
  cbAuto_connect->setChecked(true);
  bConnect->setEnabled(false);

  gbPause =
      Named(new QGroupBox(QStringLiteral("Pause key"), this), "gbPause", QRect(166, 94, 112, 44));
  gbPause->setToolTip(QStringLiteral("Set start/pause key"));
  cbPauseKey = Named(new QComboBox(gbPause), "cbPauseKey", QRect(8, 17, 96, 21));
  cbPauseKey->setToolTip(QStringLiteral("Set start/pause key"));
  ePauseKey = Named(new QLineEdit(QStringLiteral("Press here"), gbPause), "ePauseKey",
                    QRect(8, 40, 96, 20));
  ePauseKey->setReadOnly(true);
  ePauseKey->hide();
  bPause =
      Named(new QPushButton(QStringLiteral("Start"), this), "bPause", QRect(166, 164, 100, 25));
  bPause->setToolTip(QStringLiteral("Set start/pause to work"));
  bPause->setEnabled(false);
  cbSound =
      Named(new QCheckBox(QStringLiteral("Sound"), this), "cbSound", QRect(166, 194, 100, 19));
  cbSound->setToolTip(QStringLiteral("Enable/disable beeps"));
  cbSound->setChecked(true);

  pAcc = Named(new QFrame(this), "pAcc", QRect(286, 42, 150, 172));
  pAcc->setFrameShape(QFrame::StyledPanel);
  Caption(pAcc, "X", QRect(6, 6, 10, 14));
  tbX = AccBar(pAcc, "tbX", Qt::Horizontal, QRect(18, 4, 126, 20));
  Caption(pAcc, "Y", QRect(10, 28, 10, 14));
  tbY = AccBar(pAcc, "tbY", Qt::Vertical, QRect(6, 42, 20, 124));
  Caption(pAcc, "Z", QRect(38, 28, 10, 14));
  tbZ = AccBar(pAcc, "tbZ", Qt::Vertical, QRect(34, 42, 20, 124));
  lAcc = Named(new QLabel(QStringLiteral("Acc:"), pAcc), "lAcc", QRect(62, 42, 84, 60));
  lAcc->setAlignment(Qt::AlignLeft | Qt::AlignTop);

  lReason = Named(new QLabel(this), "lReason", QRect(8, 222, 428, 16));
  lReason->hide();
  lReadout = Named(new QLabel(pAcc), "lReadout", QRect(62, 104, 84, 30));
  lReadout->setWordWrap(true);
  lReadout->hide();

  lNoInput = Named(new QLabel(this), "lNoInput", QRect(8, 240, 428, 16));
  lNoInput->setStyleSheet(QStringLiteral("color: #b00000"));
  lNoInput->hide();

  // The "Mouse" panel; the mode list places and shows it while the Mouse mode is selected.
  gbMouseSmooth =
      Named(new QGroupBox(QStringLiteral("Mouse"), this), "gbMouseSmooth", QRect(0, 0, 196, 158));
  gbMouseSmooth->hide();
  sbSmooth =
      Named(new QScrollBar(Qt::Horizontal, gbMouseSmooth), "sbSmooth", QRect(8, 20, 150, 17));
  sbSmooth->setRange(1, 5);
  sbSmooth->setPageStep(1);
  sbSmooth->setValue(4);
  lSmooth =
      Named(new QLabel(QStringLiteral("4"), gbMouseSmooth), "lSmooth", QRect(166, 20, 24, 17));
  cbRotateX = Named(new QCheckBox(QStringLiteral("Rotate X"), gbMouseSmooth), "cbRotateX",
                    QRect(8, 44, 180, 19));
  cbRotateX->setToolTip(QStringLiteral("Rotates phone orientation up side down"));
  cbRotateY = Named(new QCheckBox(QStringLiteral("Rotate Y"), gbMouseSmooth), "cbRotateY",
                    QRect(8, 64, 180, 19));
  cbRotateY->setToolTip(QStringLiteral("Rotates phone orientation left to right"));
  cbRotateKeys = Named(new QCheckBox(QStringLiteral("Rotate X Keys"), gbMouseSmooth),
                       "cbRotateKeys", QRect(8, 84, 180, 19));
  cbRotateKeys->setToolTip(QStringLiteral("When you want to hold the phone up side down"));
  lRotate =
      Named(new QLabel(QStringLiteral("Rotate:"), gbMouseSmooth), "lRotate", QRect(8, 110, 44, 17));
  cbRotation = Named(new QComboBox(gbMouseSmooth), "cbRotation", QRect(56, 108, 64, 21));
  for (const char* item : {"0", "90", "180", "270"}) cbRotation->addItem(QString::fromLatin1(item));
  cbRotation->setCurrentIndex(1);
  cbLockRotation = Named(new QCheckBox(QStringLiteral("Lock auto rotation"), gbMouseSmooth),
                         "cbLockRotation", QRect(8, 134, 180, 19));
  cbLockRotation->setChecked(true);

  img = Named(new QWidget(this), "img", QRect(8, 250, 177, 129));
  img->hide();
  img->setMouseTracking(true);

  // Developer diagnostics, never shown.
  bStart = Named(new QPushButton(QStringLiteral("Start"), this), "bStart", QRect(8, 250, 75, 25));
  bTest = Named(new QPushButton(QStringLiteral("Test"), this), "bTest", QRect(88, 250, 75, 25));
  mConsole = Named(new QPlainTextEdit(this), "mConsole", QRect(8, 280, 270, 100));
  for (QWidget* hidden : {static_cast<QWidget*>(bStart), static_cast<QWidget*>(bTest),
                          static_cast<QWidget*>(mConsole)}) {
    hidden->hide();
  }

  status_timer = Timer(this, "status_timer", 50);
}

}  // namespace quorvex
