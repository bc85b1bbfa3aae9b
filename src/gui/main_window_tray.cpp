// SPDX-License-Identifier: GPL-3.0-or-later
// The tray icon of the main window: pause and resume, the mode shown, and quit. The menu lives
// with the window whether or not a tray can show the icon, so its actions always work.

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QMenu>
#include <QSystemTrayIcon>

#include "gui/app_icon.h"
#include "gui/main_window.h"
#include "gui/mode_editor.h"
#include "session/session_controller.h"

namespace quorvex {

void MainWindow::BuildTray() {
  trayMenu = new QMenu(this);
  trayMenu->setObjectName(QStringLiteral("trayMenu"));
  trayPause = trayMenu->addAction(tr("Pause"));
  trayPause->setObjectName(QStringLiteral("trayPause"));
  trayPause->setEnabled(false);
  connect(trayPause, &QAction::triggered, this, [this] { controller.TogglePause(); });
  trayModes = trayMenu->addMenu(tr("Mode"));
  trayModes->setObjectName(QStringLiteral("trayModes"));
  trayModeGroup = new QActionGroup(trayModes);
  connect(trayModes, &QMenu::aboutToShow, this, &MainWindow::RebuildTrayModes);
  trayPairPhone = trayMenu->addAction(tr("Pair a phone"));
  trayPairPhone->setObjectName(QStringLiteral("trayPairPhone"));
  connect(trayPairPhone, &QAction::triggered, this, [this] {
    bPairPhoneClick();
    trayShow->trigger();  // the code is for the eyes
  });
  trayShow = trayMenu->addAction(tr("Show window"));
  trayShow->setObjectName(QStringLiteral("trayShow"));
  connect(trayShow, &QAction::triggered, this, [this] {
    showNormal();
    raise();
    activateWindow();
  });
  trayMenu->addSeparator();
  trayQuit = trayMenu->addAction(tr("Quit"));
  trayQuit->setObjectName(QStringLiteral("trayQuit"));
  connect(trayQuit, &QAction::triggered, this, &MainWindow::TrayQuit);

  if (!QSystemTrayIcon::isSystemTrayAvailable()) return;
  tray = new QSystemTrayIcon(AppIcon(), this);
  tray->setContextMenu(trayMenu);
  tray->setToolTip(windowTitle());
  connect(tray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason why) {
    if (why == QSystemTrayIcon::Trigger) trayShow->trigger();
  });
  tray->show();
}

bool MainWindow::TrayAvailable() const {
  return env.tray_available ? env.tray_available() : tray != nullptr && tray->isVisible();
}

void MainWindow::RebuildTrayModes() {
  for (QAction* old : trayModeGroup->actions()) {
    trayModeGroup->removeAction(old);
    trayModes->removeAction(old);
    old->deleteLater();
  }
  const int selected = editor->SelectedMode();
  for (int i = 0; i < editor->ModeCount(); ++i) {
    QAction* item = trayModes->addAction(QString::fromStdString(editor->ModeName(i)));
    item->setObjectName(QStringLiteral("trayMode%1").arg(i));
    item->setCheckable(true);
    item->setChecked(i == selected);
    trayModeGroup->addAction(item);
    connect(item, &QAction::triggered, this, [this, i] { editor->SelectMode(i); });
  }
}

void MainWindow::TrayQuit() {
  if (!closed_ && !SaveBeforeClose(!by_signal_)) {
    // The user keeps the window to save the mode otherwise.
    showNormal();
    raise();
    return;
  }
  FormClose();
  close();
  QCoreApplication::quit();
}

void MainWindow::closeEvent(QCloseEvent* event) {
  if (closed_) {
    event->accept();
    return;
  }
  // Closing only hides the window when the user chose the tray and a tray shows the icon.
  if (!by_signal_ && cbCloseToTray->isChecked() && TrayAvailable()) {
    hide();
    event->ignore();
    return;
  }
  if (!SaveBeforeClose(!by_signal_)) {
    event->ignore();
    return;
  }
  FormClose();
  event->accept();
}

}  // namespace quorvex
