#pragma once

// The main window, which is also the session controller: it owns the session state, the serial
// link, the console, the connection manager, the stream reader, the mode editor and the reaction
// thread, and keeps them in step from three timers on the window's thread:
//   Timer1 (50 ms)  status line, script start, PC pause key, pending removals, window size;
//   Timer6 (500 ms) the port list and the automatic search, on exactly while not connected;
//   tAcc (1 ms)     the stream reader with the Mouse and LFS mouse processors.
// Everything the window needs of the platform comes in through MainWindowEnv, so that tests can
// give it a pty, a recording tone player and a fake key state.

#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/session.h"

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

struct Clock;
struct Console;
struct ConnectionManager;
struct InputBackend;
struct KeyState;
struct LfsMouseState;
struct MouseModeState;
struct OrientationView;
struct ReactionEngine;
struct StreamReader;
struct TonePlayer;
class ModeEditor;
class MySerial;
class ComPortList;

struct MainWindowEnv {
  TonePlayer& tone;
  KeyState& key_state;
  InputBackend& input;
  std::string input_name;  // "X11", "uinput" or "none"
  Clock& clock;
  std::string conf_ini_path;
  std::string modes_dir;  // where the mode files are searched, read and written
  // The serial ports that can be opened at this moment, at most the given number.
  std::function<std::vector<std::string>(int capacity)> list_ports;
  // A message box: title and text. Empty: a QMessageBox.
  std::function<void(const std::string& title, const std::string& text)> message;
};

class TForm1 : public QWidget {
  Q_OBJECT

 public:
  explicit TForm1(MainWindowEnv env, QWidget* parent = nullptr);
  ~TForm1() override;

  MainWindowEnv env;
  Session session;
  std::unique_ptr<MySerial> serial;
  std::unique_ptr<OrientationView> view;
  std::unique_ptr<Console> console;
  std::unique_ptr<ComPortList> port_list;
  std::unique_ptr<ConnectionManager> connection;
  std::unique_ptr<MouseModeState> mouse_state;
  std::unique_ptr<LfsMouseState> lfs_state;
  std::unique_ptr<StreamReader> reader;
  std::unique_ptr<ModeEditor> editor;
  std::unique_ptr<ReactionEngine> engine;
  std::thread reaction_thread;

  // Status line and connection.
  QLabel* lConnected;
  QLabel* Label22;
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
  QLabel* lPortsTime;
  QTimer* Timer1;
  QTimer* Timer6;
  QTimer* tAcc;

  void FormShow();
  void FormClose();
  void Timer1Timer();
  void Timer6Timer();
  void tAccTimer();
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
  // Steps of the status tick: the status line with its button and the port timer; the size.
  void UpdateStatus();
  void SizeWindow();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildControls();
  void ConnectHandlers();
  void StartReactionThread();
  void StopReactionThread();
  void Message(const std::string& title, const std::string& text);

  bool closed_ = false;  // FormClose ran; the timers are stopped
};

}  // namespace quorvex
