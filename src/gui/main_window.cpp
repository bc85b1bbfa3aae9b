// Construction, the close and destruction of the main window, and the reaction thread's life.

#include "gui/main_window.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QTimer>

#include "core/vocabularies.h"
#include "gui/com_port_list.h"
#include "gui/mode_editor.h"
#include "gui/qt_key_to_vk.h"
#include "input/command_line.h"
#include "input/input_backend.h"
#include "input/lfs_mouse_mode.h"
#include "input/mouse_mode.h"
#include "input/orientation_view.h"
#include "input/reaction_engine.h"
#include "serial/my_serial.h"
#include "session/connection_manager.h"
#include "session/console.h"
#include "session/key_state.h"
#include "session/stream_reader.h"

namespace quorvex {

TForm1::TForm1(MainWindowEnv environment, QWidget* parent)
    : QWidget(parent), env(std::move(environment)) {
  // 1. The design.
  BuildControls();

  // 2. The link and the orientation view.
  serial = std::make_unique<MySerial>(env.tone);
  // Reports may come from the link's receive thread; message boxes belong to the window's.
  serial->assertion_sink = [this](const std::string& text) {
    QMetaObject::invokeMethod(this, [this, text] { Message("Assert", text); });
  };
  view = std::make_unique<OrientationView>();

  // 3. The queues and `actions` are members of the session, created empty with free guards.
  // 4.
  session.console_passthrough = true;

  console = std::make_unique<Console>(session, *serial);
  console->pause_key_choice = [this] { cbPauseKeyChange(); };
  port_list = std::make_unique<ComPortList>(*rgCOM, *rgCOMButtons);
  connection = std::make_unique<ConnectionManager>(session, *serial, *console, env.tone, *port_list,
                                                   env.list_ports);
  connection->show_error = [this](const std::string& text) { Message("Connect", text); };
  connection->set_auto_connect = [this](bool ticked) { cbAuto_connect->setChecked(ticked); };
  connection->enable_connect = [this](bool enabled) { bConnect->setEnabled(enabled); };
  connection->listing_took = [this](uint32_t ms) {
    lPortsTime->setText(QString::number(ms) + QStringLiteral(" ms"));
  };
  mouse_state = std::make_unique<MouseModeState>();
  lfs_state = std::make_unique<LfsMouseState>();
  StreamHooks hooks;
  hooks.mode_processor[0] = [this] { MouseMode(session, env.input, *mouse_state); };
  hooks.mode_processor[1] = [this] { LfsMouseMode(session, env.input, *lfs_state); };
  hooks.stop_script = [this] { console->StopScript(); };
  hooks.set_sample_label = [this](const std::string& text) {
    lAcc->setText(QString::fromStdString(text));
  };
  reader = std::make_unique<StreamReader>(session, serial->rx, env.tone, std::move(hooks));

  ModeEditorEnv editor_env{this, session, gbMouseSmooth};
  editor_env.pointer_pos = [this](int* x, int* y) { return env.key_state.PointerPos(x, y); };
  editor_env.right_button_down = [this] { return env.key_state.RightButtonDown(); };
  editor_env.run_command = [](const std::string& command) { RunCommandLine(command); };
  editor_env.modes_dir = env.modes_dir;
  editor = std::make_unique<ModeEditor>(std::move(editor_env));

  // 5. The pause-key choice: the PC keyboard, then the phone keys in vocabulary order.
  cbPauseKey->addItem(QStringLiteral("Keyboard"));
  for (int i = kFirstKeyAction; i < kActionCount; ++i) {
    cbPauseKey->addItem(QString::fromLatin1(action_names[i].data(), int(action_names[i].size())));
  }
  // 6. `mode_panel` starts empty in the editor.

  ConnectHandlers();

  // 7, 8.
  LoadSettings();
  editor->rgModeClick();
  // 9.
  editor->tbMinAcc()->setRange(-1000, 1000);
  editor->tbMaxAcc()->setRange(-1000, 1000);
  // 10.
  StartReactionThread();
  // 11.
  const QRect command_line = editor->gbRCommandLine()->geometry();
  resize(command_line.x() + command_line.width() + 5, 400);
  // 12. How soon hints show and how long they stay is set for the whole program at its entry.

  if (env.input_name == "none") {
    lNoInput->setText(QStringLiteral("No input: no X display and no writable /dev/uinput"));
    lNoInput->show();
  }

  Timer1->start();
  tAcc->start();
}

TForm1::~TForm1() {
  // A window destroyed without being closed still must not leave its thread running.
  StopReactionThread();
  if (serial) serial->Close();
}

void TForm1::ConnectHandlers() {
  connect(Timer1, &QTimer::timeout, this, &TForm1::Timer1Timer);
  connect(Timer6, &QTimer::timeout, this, &TForm1::Timer6Timer);
  connect(tAcc, &QTimer::timeout, this, &TForm1::tAccTimer);
  connect(bConnect, &QPushButton::clicked, this, &TForm1::bConnectClick);
  connect(cbAuto_connect, &QCheckBox::toggled, this, &TForm1::cbAuto_connectClick);
  connect(cbPauseKey, &QComboBox::activated, this, &TForm1::cbPauseKeyChange);
  connect(bPause, &QPushButton::clicked, this, &TForm1::bPauseClick);
  connect(cbSound, &QCheckBox::toggled, this, &TForm1::cbSoundClick);
  connect(cbRotateX, &QCheckBox::toggled, this, &TForm1::cbRotateXClick);
  connect(cbRotateY, &QCheckBox::toggled, this, &TForm1::cbRotateYClick);
  connect(cbRotateKeys, &QCheckBox::toggled, this, &TForm1::cbRotateKeysClick);
  connect(cbLockRotation, &QCheckBox::toggled, this, &TForm1::cbLockRotationClick);
  connect(cbRotation, &QComboBox::activated, this, &TForm1::cbRotationChange);
  connect(sbSmooth, &QScrollBar::valueChanged, this, &TForm1::sbSmoothChange);
  connect(bStart, &QPushButton::clicked, this, &TForm1::bStartClick);
  connect(bTest, &QPushButton::clicked, this, &TForm1::bTestClick);
  mConsole->installEventFilter(this);
  ePauseKey->installEventFilter(this);
  img->installEventFilter(this);
}

void TForm1::StartReactionThread() {
  try {
    engine = std::make_unique<ReactionEngine>(session, env.input, env.clock);
    reaction_thread = std::thread([this] { engine->Run(); });
  } catch (const std::exception&) {
    Message("Quorvex", "Blad przy tworzeniu watku odbiorczego!");
  }
}

void TForm1::StopReactionThread() {
  if (!reaction_thread.joinable()) return;
  session.stop_reaction = true;
  session.reaction_wake.Signal();
  reaction_thread.join();
  session.stop_reaction = false;
}

// Every message of the window reports a failure, so each carries the error icon.
void TForm1::Message(const std::string& title, const std::string& text) {
  if (env.message) {
    env.message(title, text);
  } else {
    QMessageBox::critical(this, QString::fromStdString(title), QString::fromStdString(text));
  }
}

void TForm1::bStartClick() {
  const bool stream = console->DeveloperStart("python.py", [this](char c) {
    mConsole->moveCursor(QTextCursor::End);
    mConsole->insertPlainText(QString(QChar::fromLatin1(c)));
  });
  if (stream) {
    tAcc->start();
  } else {
    tAcc->stop();
  }
}

void TForm1::bTestClick() {
  console->SendFile("test.py");
}

void TForm1::FormShow() {
  cbAuto_connect->setFocus();
}

void TForm1::FormClose() {
  if (closed_) return;
  closed_ = true;
  // No tick may reconnect or restart the script once the session is being taken down.
  Timer1->stop();
  Timer6->stop();
  tAcc->stop();
  connection->Disconnect();
  serial->Close();
  StopReactionThread();
  SaveSettings();
  editor->rgModeClick();
  editor->DeleteAllRows();
}

void TForm1::closeEvent(QCloseEvent* event) {
  FormClose();
  event->accept();
}

void TForm1::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  FormShow();
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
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
      console->ConsoleMemoKey(static_cast<uint8_t>(key->text().toLatin1().at(0)));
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
