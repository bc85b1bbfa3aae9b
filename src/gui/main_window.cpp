// SPDX-License-Identifier: GPL-3.0-or-later
// Construction, the close and destruction of the main window, and the reaction thread's life.

#include "gui/main_window.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSlider>
#include <QStringList>
#include <QTimer>
#include <tuple>

#include "core/key_state.h"
#include "core/vocabularies.h"
#include "gui/com_port_list.h"
#include "gui/input_advice.h"
#include "gui/mode_editor.h"
#include "gui/pairing_panel.h"
#include "gui/qt_key_to_vk.h"
#include "gui/status_mailbox.h"
#include "input/command_line.h"
#include "input/input_ops.h"
#include "input/orientation_view.h"
#include "session/session_controller.h"

namespace quorvex {

MainWindow::MainWindow(MainWindowEnv environment, QWidget* parent)
    : QWidget(parent), env(std::move(environment)), controller(env.controller) {
  // 1. The design.
  BuildControls();

  view = std::make_unique<OrientationView>();
  port_list = std::make_unique<ComPortList>(*rgCOM, *rgCOMButtons);

  ModeEditorEnv editor_env{modeArea, controller.Rules(), gbMouseSmooth};
  editor_env.set_mode = [this](int32_t mode) {
    // The phone's page shows the mode's name; the built-in modes' names are the controller's.
    if (editor && mode >= 2) controller.SetModeName(editor->ModeName(mode));
    controller.SetMode(mode);
  };
  editor_env.mode_renamed = [this](const std::string& name) { controller.SetModeName(name); };
  editor_env.mode_list_left = 0;
  editor_env.mode_list_top = 0;
  // "Point to" stores the place that a move replays: the pointer in the modes' screen.
  editor_env.pointer_pos = [this](int* x, int* y) {
    if (!env.key_state.PointerPos(x, y)) return false;
    if (env.input) std::tie(*x, *y) = MovePointOfPointer(env.input->ScreenRect(), *x, *y);
    return true;
  };
  editor_env.right_button_down = [this] { return env.key_state.RightButtonDown(); };
  if (CommandRunner* commands = env.commands) {
    editor_env.run_command = [commands](const std::string& command) {
      commands->Start(nullptr, command);
    };
  }
  editor_env.modes_dir = env.modes_dir;
  editor_env.wake_status_tick = [this] { WakeStatusTick(); };
  editor = std::make_unique<ModeEditor>(std::move(editor_env));

  // 5. The pause-key choice: the PC keyboard, then the phone keys in vocabulary order.
  cbPauseKey->addItem(tr("Keyboard"));
  for (int i = kFirstKeyAction; i < kActionCount; ++i) {
    cbPauseKey->addItem(QString::fromLatin1(action_names[i].data(), int(action_names[i].size())));
  }
  // 6. `mode_panel` starts empty in the editor.

  BuildTray();
  ConnectHandlers();

  // 7, 8.
  LoadSettings();
  ShowDevicePage();
  editor->rgModeClick();
  // 9.
  editor->tbMinAcc()->setRange(-1000, 1000);
  editor->tbMaxAcc()->setRange(-1000, 1000);
  // 11. The layouts size the window to its controls; a size the user gave it is kept.
  // 12. How soon hints show and how long they stay is set for the whole program at its entry.

  // What input cannot be made, and what cannot pause, in plain words.
  QStringList warnings;
  if (env.input_name == "none") {
    warnings << (env.no_input_text.empty()
                     ? tr("No input: no X display and no writable /dev/uinput")
                     : QString::fromStdString(env.no_input_text));
  }
  // Where /dev/uinput was wanted and would not open, or XTest reaches only some windows: how to
  // make /dev/uinput usable.
  warnings << InputAdvice({env.input_name, env.uinput_unusable, env.wayland_session}, guide_dir_);
  if (!env.pause_key_text.empty()) warnings << QString::fromStdString(env.pause_key_text);
  // Settings that cannot be kept are said now, not found lost after the close.
  for (const std::string& problem : env.settings_problems) {
    warnings << QString::fromStdString(problem);
  }
  if (!warnings.isEmpty()) {
    lNoInput->setText(warnings.join(QLatin1Char('\n')));
    lNoInput->setWordWrap(true);
    lNoInput->show();
  }

  // The modes place the pointer on the screen in the backend's own pixels.
  TakeScreenSize();
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    connect(screen, &QScreen::geometryChanged, this, [this] { TakeScreenSize(); });
    connect(screen, &QScreen::virtualGeometryChanged, this, [this] { TakeScreenSize(); });
  }

  // The statuses that came while the window was made are shown at the first turn of its loop.
  env.statuses.SetReceiver(this, [this] { TakeStatuses(); });
  ReserveRoom();
  SizeWindow();
  // The size the user gave the window is kept, above or below its hint; a first start takes the
  // hint, within the screen.
  QSize size = saved_size_;
  if (!size.isValid()) {
    size = sizeHint();
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
      size = size.boundedTo(screen->availableGeometry().size());
    }
  }
  resize(size);
}

MainWindow::~MainWindow() {
  env.statuses.SetReceiver(nullptr, {});
}

void MainWindow::ConnectHandlers() {
  connect(status_timer, &QTimer::timeout, this, &MainWindow::StatusTick);
  connect(readout_timer, &QTimer::timeout, this, [this] {
    if (readout_due_) ShowReadout();
  });
  connect(bConnect, &QPushButton::clicked, this, &MainWindow::bConnectClick);
  connect(cbAuto_connect, &QCheckBox::toggled, this, &MainWindow::cbAuto_connectClick);
  connect(cbPauseKey, &QComboBox::activated, this, &MainWindow::cbPauseKeyChange);
  connect(bPause, &QPushButton::clicked, this, &MainWindow::bPauseClick);
  connect(cbSound, &QCheckBox::toggled, this, &MainWindow::cbSoundClick);
  connect(cbDevice, &QComboBox::activated, this, &MainWindow::cbDeviceChange);
  connect(bPairPhone, &QPushButton::clicked, this, &MainWindow::bPairPhoneClick);
  connect(pairing_timer, &QTimer::timeout, this, [this] {
    code_expired_ = true;
    ShowPhoneLink();
  });
  connect(pairingPanel, &PairingPanel::forgetClicked, this, [this] { controller.ForgetPhone(); });
  connect(pairingPanel, &PairingPanel::addressChosen, this, [this](const QString& address) {
    controller.PairPhone(address.toStdString());
    if (env.remember_phone_address) env.remember_phone_address(address.toStdString());
  });
  connect(cbRotateX, &QCheckBox::toggled, this, &MainWindow::cbRotateXClick);
  connect(cbRotateY, &QCheckBox::toggled, this, &MainWindow::cbRotateYClick);
  connect(cbRotateKeys, &QCheckBox::toggled, this, &MainWindow::cbRotateKeysClick);
  connect(cbLockRotation, &QCheckBox::toggled, this, &MainWindow::cbLockRotationClick);
  connect(cbRotation, &QComboBox::activated, this, &MainWindow::cbRotationChange);
  connect(sbSmooth, &QScrollBar::valueChanged, this, &MainWindow::sbSmoothChange);
  connect(bStart, &QPushButton::clicked, this, &MainWindow::bStartClick);
  connect(bTest, &QPushButton::clicked, this, &MainWindow::bTestClick);
  mConsole->installEventFilter(this);
  ePauseKey->installEventFilter(this);
  img->installEventFilter(this);
}

void MainWindow::TakeScreenSize() {
  QScreen* screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return;
  // Real pixels, whatever the scale: a device that spans the desktop (uinput) learns its size.
  const qreal ratio = screen->devicePixelRatio();
  const QRect desktop = screen->virtualGeometry();
  if (env.input && env.input_name == "uinput") {
    env.input->SetScreenSize(int(desktop.width() * ratio), int(desktop.height() * ratio));
  }
  const ScreenArea area = env.input ? env.input->ScreenRect() : ScreenArea{};
  const bool known = area.width > 0 && area.height > 0;
  const int width = known ? area.width : int(screen->geometry().width() * ratio);
  const int height = known ? area.height : int(screen->geometry().height() * ratio);
  controller.SetScreenSize(width, height);
  editor->SetScreenSize(width, height);
}

void MainWindow::WakeStatusTick() {
  if (!closed_ && !status_timer->isActive()) status_timer->start();
}

// Every message of the window reports a failure, so each carries the error icon.
void MainWindow::Message(const std::string& title, const std::string& text) {
  if (env.message) {
    env.message(title, text);
  } else {
    QMessageBox::critical(this, QString::fromStdString(title), QString::fromStdString(text));
  }
}

void MainWindow::bConnectClick() {
  if (IsConnected(status.state)) {
    controller.ToggleConnection("");
    return;
  }
  const std::string path = port_list->SelectedPath();
  if (path.empty()) {
    Message(tr("Connect").toStdString(), tr("Select a port first").toStdString());
    return;
  }
  controller.ToggleConnection(path);
}

void MainWindow::bStartClick() {
  controller.DeveloperStart([this](char c) {
    QMetaObject::invokeMethod(this, [this, c] {
      mConsole->moveCursor(QTextCursor::End);
      mConsole->insertPlainText(QString(QChar::fromLatin1(c)));
    });
  });
}

void MainWindow::bTestClick() {
  controller.DeveloperTest();
}

void MainWindow::FormShow() {
  cbAuto_connect->setFocus();
}

// The window goes for good: the shown mode is saved, and its rules leave the engine's list. The
// controller is stopped, and the settings saved, by the program's entry.
void MainWindow::FormClose() {
  if (closed_) return;
  closed_ = true;
  status_timer->stop();
  readout_timer->stop();
  editor->DeleteAllRows();
}

bool MainWindow::SaveBeforeClose(bool ask) {
  for (;;) {
    const SaveResult saved = editor->SaveForClose();
    if (saved) return true;
    // Said on stderr whatever the user answers: the edit may be lost.
    if (env.diag) env.diag->Report(DiagLevel::kError, saved.error->Text());
    if (!ask) return true;
    switch (AskFailedSave(saved.error->Text())) {
      case FailedSaveAnswer::kKeep:
        return false;
      case FailedSaveAnswer::kRetry:
        continue;
      case FailedSaveAnswer::kQuitWithoutSaving:
        return true;
    }
  }
}

FailedSaveAnswer MainWindow::AskFailedSave(const std::string& text) {
  if (env.ask_failed_save) return env.ask_failed_save(text);
  QMessageBox box(QMessageBox::Critical, QStringLiteral("Quorvex"),
                  QString::fromStdString(text) + QLatin1String("\n\n") +
                      tr("The changes of the mode shown are not saved."),
                  QMessageBox::NoButton, this);
  QPushButton* keep = box.addButton(tr("Keep the window open"), QMessageBox::RejectRole);
  QPushButton* retry = box.addButton(tr("Retry"), QMessageBox::AcceptRole);
  box.addButton(tr("Quit without saving"), QMessageBox::DestructiveRole);
  box.setDefaultButton(retry);
  box.exec();
  if (box.clickedButton() == keep) return FailedSaveAnswer::kKeep;
  if (box.clickedButton() == retry) return FailedSaveAnswer::kRetry;
  return FailedSaveAnswer::kQuitWithoutSaving;
}

void MainWindow::ShowAssertion(const std::string& text) {
  Message("Assert", text);
}

void MainWindow::CloseBySignal() {
  by_signal_ = true;
  TrayQuit();
}

void MainWindow::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  FormShow();
  TellReadoutPace();
  if (readout_due_) ShowReadout();
}

void MainWindow::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  TellReadoutPace();
}

void MainWindow::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() != QEvent::WindowStateChange && event->type() != QEvent::ActivationChange)
    return;
  TellReadoutPace();
  if (readout_due_) ScheduleReadout();
}

// The readout is the window's most frequent work: while a game has the focus a glance needs
// two a second, and a window nobody sees none.
void MainWindow::TellReadoutPace() {
  const ReadoutPace pace = !ReadoutVisible() ? ReadoutPace::kUnseen
                           : isActiveWindow() ? ReadoutPace::kWatched
                                              : ReadoutPace::kBackground;
  if (told_pace_ == pace) return;
  told_pace_ = pace;
  controller.SetReadoutPace(pace);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == ePauseKey && event->type() == QEvent::KeyPress) {
    const VkKey key = QtKeyToVk(*static_cast<QKeyEvent*>(event));
    if (key.vk != 0) ePauseKeyKeyDown(key.vk);
    return true;
  }
  if (watched == mConsole && event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Escape) {
      mConsole->clear();
    } else if (!key->text().isEmpty()) {
      controller.ConsoleKey(static_cast<uint8_t>(key->text().toLatin1().at(0)));
    }
    return true;
  }
  if (watched == img) {
    const auto type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove &&
        type != QEvent::MouseButtonRelease) {
      return false;
    }
    const QPointF at = static_cast<QMouseEvent*>(event)->position();
    const auto x = static_cast<int32_t>(at.x());
    const auto y = static_cast<int32_t>(at.y());
    if (type == QEvent::MouseButtonPress) {
      imgMouseDown(*view, x, y);
    } else if (type == QEvent::MouseMove) {
      imgMouseMove(*view, x, y);
    } else {
      imgMouseUp(*view, x, y);
    }
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace quorvex
