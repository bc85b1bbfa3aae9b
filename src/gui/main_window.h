// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The main window, a view of the session controller: its handlers send the user's commands to
// the controller, and the controller's status reaches it through a mailbox that wakes it once
// for any burst of statuses (ShowStatus). The readout (the sample, its bars, the rate) is
// repainted at most ten times a second, and not while the window is hidden or minimised. Nothing
// here waits for the device, and nothing here touches the session's state. The window owns the mode
// editor; its status timer (50 ms) runs only while the editor has work for it (a pending removal,
// "Point to" tracking the pointer). Everything the window needs of the platform comes in through
// MainWindowEnv, so that tests can give it a controller on a pty and a fake key state.

#include <QElapsedTimer>
#include <QSet>
#include <QSize>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "modes/program_settings.h"
#include "session/controller_status.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QAction;
class QActionGroup;
class QSystemTrayIcon;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QScrollBar;
class QSlider;
class QStackedWidget;
class QTimer;
class QApplication;
class QMessageBox;

namespace quorvex {

struct OrientationView;
struct Diagnostics;
struct InputBackend;
struct KeyState;
class SessionController;
class CommandRunner;
class ModeEditor;
class ComPortList;
class StatusMailbox;
class PairingPanel;
struct PairingView;

// What a close does when the shown mode cannot be saved.
enum class FailedSaveAnswer { kKeep, kRetry, kQuitWithoutSaving };

struct MainWindowEnv {
  SessionController& controller;  // the commands go there
  StatusMailbox& statuses;        // the controller's statuses come from there
  KeyState& key_state;            // the pointer for "Point to"; used on the window's thread only
  std::string input_name;         // "X11", "uinput" or "none"
  ProgramSettings settings;       // what the controls show at start
  std::string modes_dir;          // where the mode files are searched, read and written
  // A message box: title and text. Empty: a QMessageBox.
  std::function<void(const std::string& title, const std::string& text)> message;
  std::string no_input_text = {};   // what is missing when no input can be made
  bool uinput_unusable = false;     // /dev/uinput was wanted and would not open
  bool wayland_session = false;     // the desktop is a Wayland session
  std::string pause_key_text = {};  // why the PC pause key cannot work here; empty: it can
  // Why the settings cannot be kept, and the keys refused (ConfIniProblems); shown at start.
  std::vector<std::string> settings_problems = {};
  Diagnostics* diag = nullptr;    // where reports of the mode folder go; null: nowhere
  InputBackend* input = nullptr;  // the screen the modes place the pointer on; null: Qt's
  std::string start_mode = {};    // --mode NAME: the mode shown at start; empty: the saved one
  // Whether a tray can show the icon; empty: QSystemTrayIcon::isSystemTrayAvailable().
  std::function<bool()> tray_available = {};
  // Told of each new port where the script started, to keep it; empty: it is not kept.
  std::function<void(const std::string& port)> remember_port = {};
  // The answer to a close whose mode save failed (`text` says which file and why); empty: a
  // question box.
  std::function<FailedSaveAnswer(const std::string& text)> ask_failed_save = {};
  // The question about the old modes of the working folder was asked: it is not asked again.
  std::function<void()> mark_old_modes_offered = {};
  // Told of the PC's address that the user chose for the phone, to keep; empty: it is not kept.
  std::function<void(const std::string& address)> remember_phone_address = {};
  // Where the rule editor's "Test" starts its command line; null: it starts nothing.
  CommandRunner* commands = nullptr;
};

// The program's translation for the locale, and Qt's own, when they are found; the English texts
// need none. Call once, before the window is made.
void InstallTranslations(QApplication& app);

// The status line's text for a state: "Paused!", "Searching device..." and the others.
QString StatusText(LinkState state);
// A device answered on the port: connected, paused or running.
bool IsConnected(LinkState state);
// Why the last connection ended, in plain words; empty when there is nothing to say.
QString ReasonText(const ControllerStatus& status);

class MainWindow : public QWidget {
  Q_OBJECT

 public:
  explicit MainWindow(MainWindowEnv env, QWidget* parent = nullptr);
  ~MainWindow() override;

  MainWindowEnv env;
  SessionController& controller;
  std::unique_ptr<OrientationView> view;
  std::unique_ptr<ComPortList> port_list;
  std::unique_ptr<ModeEditor> editor;
  ControllerStatus status;  // the last status shown

  // Status line and connection.
  QLabel* lConnected;
  QLabel* lSearchHint;
  QLabel* lReason;         // why the last connection ended
  QLabel* lCommandFailed;  // the last rule's command that could not be started, and why
  QLabel* lReadout;        // samples a second and their latency
  QLabel* lNoInput;
  QGroupBox* rgCOM;
  QButtonGroup* rgCOMButtons;
  QPushButton* bConnect;
  QCheckBox* cbAuto_connect;
  QLabel* lDevice;
  QComboBox* cbDevice;  // items carry the setting's value: auto, phone, microbit, stream, browser
  QPushButton* bPairPhone;
  // The ports, or the pairing panel in their place while the phone's browser is the device; the
  // page is as large as the larger of the two, so the window keeps its size as they change.
  QStackedWidget* portsPage;
  QWidget* portsItems;
  PairingPanel* pairingPanel;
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
  QCheckBox* cbCloseToTray;
  // The mode list and the shown mode's panels, placed by the editor.
  QWidget* modeArea;
  // Everything above, in a scroll area that fills the window.
  QScrollArea* windowScroll;
  QWidget* windowContent;
  // The tray: its menu and actions exist even where no tray can show the icon.
  QSystemTrayIcon* tray = nullptr;
  QMenu* trayMenu;
  QAction* trayPause;
  QMenu* trayModes;
  QActionGroup* trayModeGroup;
  QAction* trayPairPhone;
  QAction* trayShow;
  QAction* trayQuit;
  // The hidden orientation view, and the hidden developer controls.
  QWidget* img;
  QPushButton* bStart;
  QPushButton* bTest;
  QPlainTextEdit* mConsole;
  QTimer* status_timer;
  QTimer* readout_timer;  // paints the readout that came too soon after the last paint
  QTimer* pairing_timer;  // the life of the pairing's code: a code that expires is renewed

  void FormShow();
  void FormClose();
  void StatusTick();
  // A status from the controller, on the window's thread.
  void ShowStatus(const ControllerStatus& next);
  // The settings as the controls show them now, for the program to save.
  ProgramSettings CurrentSettings() const;
  // The close of a SIGTERM, SIGINT or SIGHUP: no question; a mode that cannot be saved is told
  // on stderr alone.
  void CloseBySignal();
  // A serial assertion, in a message box titled "Assert".
  void ShowAssertion(const std::string& text);
  void bConnectClick();
  void cbAuto_connectClick();
  void cbPauseKeyChange();
  void ePauseKeyKeyDown(uint32_t vk);
  void bPauseClick();
  void cbSoundClick();
  void cbDeviceChange();
  // "Pair a phone": the phone's browser becomes the device and a new pairing begins.
  void bPairPhoneClick();
  // A pairing that has begun, sent to the window's thread.
  void ShowPairing(const PairingView& view);
  // The tray's mode menu, one checkable item per mode of the list, the selected one checked.
  void RebuildTrayModes();
  // Quit from the tray: the whole shut-down that closing the window does, then the program ends.
  void TrayQuit();
  void cbRotateXClick();
  void cbRotateYClick();
  void cbRotateKeysClick();
  void cbLockRotationClick();
  void cbRotationChange();
  void sbSmoothChange();
  void bStartClick();
  void bTestClick();
  void LoadSettings();
  // Fits the content to what is shown now; the window keeps its size.
  void SizeWindow();
  // The room of the largest usual state, the same in every state.
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void changeEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildControls();
  // Measures the room of the largest usual state: the mode area as its largest mode needs it,
  // the left column while it searches with a port that may not be opened.
  void ReserveRoom();
  void BuildTray();
  bool TrayAvailable() const;
  void ConnectHandlers();
  void WakeStatusTick();
  void TakeScreenSize();
  void OfferOldModes();
  void Message(const std::string& title, const std::string& text);
  void TakeStatuses();
  // The readout now, or at the next repaint it may have.
  void ScheduleReadout();
  void ShowReadout();
  bool BrowserChosen() const;  // the Device box shows the phone's browser
  // The pairing panel in the ports' place while the device chosen is the phone's browser.
  void ShowDevicePage();
  void ShowLinkState();  // the state line, the Connect button and the tray's tooltip
  void ShowSearchHint();
  // The phone's link on the pairing panel: its address and samples a second.
  void ShowPhoneLink();
  bool ReadoutVisible() const;
  // Tells the controller how much of the readout the window shows now, when that changed.
  void TellReadoutPace();
  // Saves the shown mode before the window goes; false when the user keeps the window open.
  bool SaveBeforeClose(bool ask);
  FailedSaveAnswer AskFailedSave(const std::string& text);

  bool closed_ = false;          // the window closed for good
  bool by_signal_ = false;       // the close comes from a signal: nothing is asked
  bool readout_due_ = false;     // the readout has news not yet painted
  bool code_expired_ = false;    // the code shown has expired: a new one once no phone is linked
  std::string remembered_port_;  // the last port told to remember_port
  uint32_t pause_vk_ = 'P';      // the PC pause key captured
  int32_t rotation_ = 90;        // the rotation chosen, in degrees
  QSize saved_size_;             // the window's size in conf.ini; invalid when none was saved
  QSize reserved_size_;          // the size hint, measured once by ReserveRoom
  QSize mode_room_;              // the least size of modeArea, measured once by ReserveRoom
  QString guide_dir_;            // where the guides the window links are

  QElapsedTimer readout_painted_;  // since the readout's last paint; invalid before the first
  QSet<QString> readout_sized_;    // the kinds of readout text its labels have room for
  double shown_rate_ = -1;         // the samples a second that lReadout shows
  double shown_latency_ = -1;      // and their latency
  std::optional<ReadoutPace> told_pace_;  // the readout's pace last told to the controller
};

}  // namespace quorvex
