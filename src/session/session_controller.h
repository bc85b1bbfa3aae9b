// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The session controller: the serial link, the console protocol, the automatic search, the
// script's start, pause and options, the stream reader with the two built-in modes, and the
// status, on a thread of its own.
//
// Principles of operation. The thread sleeps in poll() on an eventfd for commands and stop, the
// PC's key events, the descriptors of every transport (the serial port itself: no other thread
// reads it), and the nearest deadline it or a transport needs: the next search round (500 ms, or
// sooner where a failed port's wait ends first), the stream's stall (510 ms of silence pauses the
// session), the probe of a silent console (every 5 s of silence), the limit of 5 s for a port that
// sends bytes without one valid message, and the PC pause key's poll while connected, and the
// readout held back (below). Every time is the injected clock's, the waits inside console
// exchanges included. Nothing wakes it on a fixed tick while idle. Console exchanges
// (the probe, the upload, the pause toggle) wait on this thread only; the window never waits for
// the device. The session state is this object's alone (and its reaction engine's): the window
// sends typed commands, queued as closures under `commands_mutex_`, and sees the status value
// that the subscriber given at construction receives on this thread whenever it changes. A
// status that differs from the last one in the readout alone goes at the pace that the window
// asks for (SetReadoutPace): at most every kReadoutIntervalMs while it is watched (it shows no
// more), every kBackgroundReadoutIntervalMs while another window has the focus, and not at all
// while it is unseen; anything else goes at once, with the newest readout.
//
// A link that hangs up, fails a read, stops answering the probe, or sends nothing readable ends
// the connection: the port is closed, `started` cleared, and the port waits a growing interval
// (0.5 s doubling to 10 s) before it is tried again, after the others. With "Auto connect" the
// search then goes on, and a device that comes back is connected and its script uploaded again.

#include <poll.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/clock.h"
#include "core/diagnostics.h"
#include "core/input_backend.h"
#include "core/key_state.h"
#include "core/session.h"
#include "core/tone_player.h"
#include "core/transport.h"
#include "core/xyz.h"
#include "devices/connection_manager.h"
#include "devices/console.h"
#include "devices/device_profile.h"
#include "devices/profile_chooser.h"
#include "devices/stream_reader.h"
#include "input/lfs_mouse_mode.h"
#include "input/mouse_mode.h"
#include "input/reaction_engine.h"
#include "modes/program_settings.h"
#include "serial/my_serial.h"
#include "serial/port_kind.h"
#include "serial/retry_backoff.h"
#include "session/controller_status.h"

namespace quorvex {

// The settings the controller starts with; later changes come as commands.
struct ControllerSettings {
  bool auto_connect = true;
  bool sound = true;
  int32_t mouse_smooth = 4;  // 1..5
  bool rotate_phoneX = false;
  bool rotate_phoneY = false;
  bool rotateKeys = false;
  int32_t rotation = 90;  // degrees: 0, 90, 180 or 270
  bool lock_rotation = true;
  int32_t mode = 0;
  uint32_t pause_vk = 'P';   // virtual-key code of the PC pause key
  int pause_key_item = 0;    // 0 the PC keyboard, else the phone key of the pause-key list
  std::string last_port;     // tried first by the search
  DeviceRules device_rules;  // which profile each port gets (conf.ini's device and
                             // device_ports, with --device over the first)
};

// The controller's part of the program's settings; a device rule that does not parse is named
// in `errors`.
ControllerSettings ControllerSettingsOf(const ProgramSettings& settings,
                                        std::vector<std::string>* errors = nullptr);

struct ControllerEnv {
  TonePlayer& tone;
  InputBackend& input;
  KeyState& key_state;  // the PC pause key; used on the controller's thread only
  Diagnostics& diag;
  Clock& clock;  // the controller's deadlines and the reaction engine's
  // The serial ports that can be opened at this moment, at most the given number.
  std::function<std::vector<std::string>(int capacity)> list_ports;
  // Lets go of every key and button the program holds: on pause, mode change, link loss,
  // disconnect and shut-down. Empty: nothing to release.
  std::function<void()> release_held = {};
  // The ports of the last listing that cannot be used, with the reason; empty: none are told.
  std::function<std::vector<std::pair<std::string, std::string>>()> unavailable_ports = {};
  // The PC's key presses as events to sleep on; null: `key_state` is polled while connected.
  KeyEventSource* pause_keys = nullptr;
  // Asked right before a port is probed: why another process holds it, or empty when free.
  std::function<std::string(const std::string& path)> holder_of = {};
  std::string sysfs_root = "/sys";  // where USB ids are read
  // Transports polled beside the serial link, on the controller's thread; they outlive it.
  std::vector<Transport*> transports = {};
  // The phone's browser (polled too): while the device chosen is "browser", its connection is the
  // device and no port is searched. Null: no browser.
  Transport* browser = nullptr;
  // Its server, run on the controller's thread: a new pairing (a fresh token, the server
  // listening on `address`, or where the settings say when it is empty) begins when the browser
  // becomes the device chosen and at "Pair a phone"; the server stops listening when another
  // device is chosen; "Forget the phone" drops the paired phone's secret. Each may be empty.
  std::function<void(const std::string& address)> start_pairing = {};
  std::function<void()> stop_serving = {};
  std::function<void()> forget_phone = {};
  // Where the rules' command lines start; null: on a runner of the controller's own.
  CommandRunner* commands = nullptr;
};

class SessionController {
 public:
  static constexpr uint32_t kSearchIntervalMs = 500;
  static constexpr uint32_t kStallMs = 510;
  static constexpr uint32_t kProbeIntervalMs = 5000;
  static constexpr uint32_t kGarbageLimitMs = 5000;
  static constexpr uint32_t kPauseKeyPollMs = 50;
  static constexpr int kBluetoothOpenMs = 5000;
  // A little over the window's tenth of a second between repaints of the readout, so that the
  // window paints each readout as it comes.
  static constexpr uint32_t kReadoutIntervalMs = 110;
  // Once a second while the user looks at another window, as the rate renews.
  static constexpr uint32_t kBackgroundReadoutIntervalMs = 1010;

  SessionController(ControllerEnv env, const ControllerSettings& settings,
                    StatusSubscriber on_status);
  ~SessionController();
  SessionController(const SessionController&) = delete;
  SessionController& operator=(const SessionController&) = delete;

  // Starts the thread and the reaction engine's.
  void Start();
  // Disconnects the device (its script is stopped) and ends both threads; waits for them. The
  // last status is published before it returns.
  void Shutdown();

  // The commands; each returns at once and runs on the controller's thread in the order sent.
  // Disconnects a connected device (and unticks "Auto connect"), else connects the port given.
  void ToggleConnection(const std::string& selected_port);
  void SetAutoConnect(bool ticked);
  // Resumes a paused device or pauses a running one, on the device and on the PC.
  void TogglePause();
  void SetPauseKeyChoice(int item);
  void SetPauseKey(uint32_t vk);
  void SetRotation(int32_t degrees);
  void SetLockRotation(bool lock);
  // "auto", "phone", "microbit" or "stream": the profile for the ports no device_ports rule names.
  void SetDevice(const std::string& choice);
  // Chooses the phone's browser as the device, if it was not, and begins a new pairing on
  // `address` (empty: where the settings say).
  void PairPhone(const std::string& address);
  // Ends the phone's link; the page says so and stays away until it is opened again.
  void DisconnectPhone();
  // Ends the phone's link and drops its secret, and begins a new pairing: the next phone must
  // scan the new code.
  void ForgetPhone();
  // The mode shown: held keys are let go and the device told at once.
  void SetMode(int32_t mode);
  // The name of a user mode shown, for the phone's page; the built-in modes have their own.
  void SetModeName(const std::string& name);
  void SetSound(bool on);
  void SetSmoothing(int32_t smooth);
  void SetRotateX(bool flip);
  void SetRotateY(bool flip);
  void SetRotateKeys(bool rotate);
  // The screen the modes place the pointer on, in the input backend's pixels.
  void SetScreenSize(int32_t width, int32_t height);
  // How much of the readout the window shows now; a readout held back goes as soon as its new
  // pace allows.
  void SetReadoutPace(ReadoutPace pace);
  // The hidden developer controls.
  void DeveloperStart(std::function<void(char)> memo);
  void DeveloperTest();
  void ConsoleKey(uint8_t key);
  // Serial assertions, from whichever thread meets them; empty: they go nowhere. Set before Start.
  void SetAssertionSink(std::function<void(const std::string&)> sink);

  // The rules of the user mode shown: the mode editor publishes them here, under the list's
  // guard, and the reaction engine reads them.
  ThreadSafeVar<std::vector<Akcja*>>& Rules();

 private:
  void Run();
  void Wait();
  void RunCommands();
  void Step();
  void SearchRound(uint32_t now);
  bool TryPort(const std::string& path, int probe_timeout_ms, bool by_hand);
  void StartScript(uint32_t now);
  void PumpStream(uint32_t now);
  void WatchSilence(uint32_t now);
  void PollPauseKey(uint32_t now);
  void TakePauseKeyEvents();
  void PauseKeyPressed();
  void EndConnection(LinkReason reason, std::string detail);
  int NextTimeoutMs(uint32_t now) const;
  // The spacing of readout-only statuses at the pace asked for (not kUnseen, which sends none).
  uint32_t ReadoutIntervalMs() const;
  int SessionTimeoutMs(uint32_t now) const;
  void Publish();
  void UpdateRates(uint32_t now);
  void ReleaseHeld();
  void ReportPause();
  void Post(std::function<void()> command);
  void ApplyMode();
  void FeedStream(const std::vector<uint8_t>& bytes, uint32_t now, int64_t arrived_us);
  // The phone's browser as the device (session_controller_browser.cpp).
  bool BrowserChosen() const;
  void StepBrowser(uint32_t now);
  void ConnectBrowser(ConnectionId id, uint32_t now);
  void EndBrowserLink(LinkReason reason);
  // Makes `choice` the device: a connected device of the old kind is let go, and the browser's
  // server follows whether it is chosen (a new pairing on `address` when it becomes chosen).
  void ChooseDevice(const DeviceChoice& choice, const std::string& address);
  void TellBrowser();
  uint8_t PagePauseCode() const;  // what the page's pause button sends
  int BrowserTimeoutMs(uint32_t now) const;

  Session session_;  // belongs to this thread and the reaction engine's
  StatusSubscriber on_status_;
  MySerial serial_;
  Console console_;
  ConnectionManager connection_;
  ControllerEnv env_;
  MouseModeState mouse_state_;
  LfsMouseState lfs_state_;
  StreamReader reader_;

  std::unique_ptr<CommandRunner> own_commands_;  // when the env gives none
  std::unique_ptr<ReactionEngine> engine_;
  std::thread reaction_thread_;
  std::thread thread_;
  int command_fd_ = -1;                 // eventfd: a command was queued, or stop
  std::vector<Transport*> transports_;  // the serial link, then env_.transports
  std::mutex commands_mutex_;           // guards commands_; taken by every poster and by the thread
  std::vector<std::function<void()>> commands_;
  std::atomic<bool> stopping_{false};

  // The rest belongs to the controller's thread.
  std::vector<pollfd> wait_fds_;     // Wait()'s poll list
  std::vector<size_t> wait_firsts_;  // where each transport's descriptors begin in it
  std::vector<uint8_t> pumped_;      // PumpStream's bytes, kept so that a wake allocates none
  ControllerStatus status_;
  ControllerStatus published_;
  uint32_t published_at_ = 0;  // tick of the last status handed to the subscriber
  bool readout_held_ = false;  // status_ has a readout newer than published_'s, not yet sent
  ReadoutPace readout_pace_ = ReadoutPace::kWatched;
  std::vector<std::string> listed_;
  bool searched_ = false;  // a search round has told what it found
  uint32_t next_search_ = 0;
  RetryBackoff retries_;              // ports that failed wait a growing interval, then come last
  std::set<std::string> left_alone_;  // answered as no device of ours; skipped while listed
  DeviceKind kind_ = DeviceKind::kPhone;  // the profile of the device connected
  DeviceChoice choice_;                   // the setting's choice for that port
  DeviceRules device_rules_;
  std::string last_port_;
  uint32_t last_byte_ = 0;   // tick of the last byte while started
  uint32_t last_valid_ = 0;  // tick of the last valid message while started
  uint32_t last_probe_ = 0;
  uint64_t messages_seen_ = 0;
  bool valid_since_start_ = false;
  bool script_unreadable_ = false;
  int pause_key_item_ = 0;
  int32_t shown_mode_ = -1;
  uint32_t next_pause_poll_ = 0;
  uint32_t pause_key_set_at_ = 0;  // when the user captured a new pause key
  // The phone's browser: its connection, whether the pause is the stall's (samples resume it),
  // and what its page was told last.
  ConnectionId browser_id_ = 0;
  bool stalled_ = false;
  std::string user_mode_name_;
  std::string told_browser_;
  // The live readout.
  uint32_t rate_window_start_ = 0;
  uint64_t rate_window_samples_ = 0;
  double latency_sum_ms_ = 0;
  uint64_t latency_count_ = 0;
};

}  // namespace quorvex
