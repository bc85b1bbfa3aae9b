#pragma once

// The main window, a view of the session controller: its handlers send the user's commands to
// the controller, and the controller's status reaches it as queued events (ShowStatus). Nothing
// here waits for the device. The window owns the mode editor; its status timer (50 ms) runs only
// while the editor has work for it (a pending removal, "Point to" tracking the pointer).
// Everything the window needs of the platform comes in through MainWindowEnv, so that tests can
// give it a controller on a pty and a fake key state.

#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/session.h"
#include "session/session_controller.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QScrollBar;
class QSlider;
class QTimer;

namespace quorvex {

struct OrientationView;
class ModeEditor;
class ComPortList;

struct MainWindowEnv {
  SessionController& controller;
  KeyState& key_state;     // the pointer for "Point to"; used on the window's thread only
  std::string input_name;  // "X11", "uinput" or "none"
  std::string conf_ini_path;
  std::string modes_dir;  // where the mode files are searched, read and written
  // A message box: title and text. Empty: a QMessageBox.
  std::function<void(const std::string& title, const std::string& text)> message;
  std::string no_input_text = {};   // what is missing when no input can be made
  std::string uinput_help = {};     // how to make /dev/uinput usable
  std::string pause_key_text = {};  // why the PC pause key cannot work here; empty: it can
  Diagnostics* diag = nullptr;      // where reports of the mode folder go; null: nowhere
  InputBackend* input = nullptr;    // the screen the modes place the pointer on; null: Qt's
  std::string start_mode = {};      // --mode NAME: the mode shown at start; empty: the saved one
};

// The status line's text for a state: "Paused!", "Searching device..." and the others.
QString StatusText(LinkState state);
// Why the last connection ended, in plain words; empty when there is nothing to say.
QString ReasonText(const ControllerStatus& status);

class MainWindow : public QWidget {
  Q_OBJECT

 public:
  explicit MainWindow(MainWindowEnv env, QWidget* parent = nullptr);
  ~MainWindow() override;

  MainWindowEnv env;
  SessionController& controller;
  Session& session;
  std::unique_ptr<OrientationView> view;
  std::unique_ptr<ComPortList> port_list;
  std::unique_ptr<ModeEditor> editor;
  ControllerStatus status;  // the last status shown

  // Status line and connection.
  QLabel* lConnected;
  QLabel* lSearchHint;
  QLabel* lReason;   // why the last connection ended
  QLabel* lReadout;  // samples a second and their latency
  QLabel* lNoInput;
  QGroupBox* rgCOM;
  QButtonGroup* rgCOMButtons;
  QPushButton* bConnect;
  QCheckBox* cbAuto_connect;
  // The "Mouse" panel.
  QGroupBox* gbMouseSmooth;
  QScrollBar* sbSmooth;
  QLabel* lSmooth;
  QCheckBox* cbRotateX;
  QCheckBox* cbRotateY;
  QCheckBox* cbRotateKeys;
  QLabel* lRotate;
  QComboBox* cbRotation;
  QCheckBox* cbLockRotation;
  // The acceleration panel.
  QFrame* pAcc;
  QSlider* tbX;
  QSlider* tbY;
  QSlider* tbZ;
  QLabel* lAcc;
  // Pause and sound.
  QGroupBox* gbPause;
  QComboBox* cbPauseKey;
  QLineEdit* ePauseKey;
  QPushButton* bPause;
  QCheckBox* cbSound;
  // The hidden orientation view, and the hidden developer controls.
  QWidget* img;
  QPushButton* bStart;
  QPushButton* bTest;
  QPlainTextEdit* mConsole;
  QTimer* status_timer;

  void FormShow();
  void FormClose();
  void StatusTick();
  // A status from the controller, on the window's thread.
  void ShowStatus(const ControllerStatus& next);
  void ShowSample(const QString& label, const XYZ& sample);
  void bConnectClick();
  void cbAuto_connectClick();
  void cbPauseKeyChange();
  void ePauseKeyKeyDown(uint32_t vk);
  void bPauseClick();
  void cbSoundClick();
  void cbRotateXClick();
  void cbRotateYClick();
  void cbRotateKeysClick();
  void cbLockRotationClick();
  void cbRotationChange();
  void sbSmoothChange();
  void bStartClick();
  void bTestClick();
  void LoadSettings();
  void SaveSettings();
  void SizeWindow();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildControls();
  void ConnectHandlers();
  void WakeStatusTick();
  void TakeScreenSize();
  void OfferOldModes();
  void Message(const std::string& title, const std::string& text);

  bool closed_ = false;  // FormClose ran; the controller is shut down
};

}  // namespace quorvex
