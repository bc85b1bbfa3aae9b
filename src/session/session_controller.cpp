// SPDX-License-Identifier: GPL-3.0-or-later
#include "session/session_controller.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <span>

#include "core/clock.h"
#include "devices/phone/pause_controls.h"
#include "session/ticks.h"

namespace quorvex {

namespace {

void Drain(int fd) {
  uint64_t count;
  [[maybe_unused]] const ssize_t n = read(fd, &count, sizeof count);
}

void Signal(int fd) {
  const uint64_t one = 1;
  [[maybe_unused]] const ssize_t n = write(fd, &one, sizeof one);
}

}  // namespace

ControllerSettings ControllerSettingsOf(const ProgramSettings& s,
                                        std::vector<std::string>* errors) {
  ControllerSettings c;
  c.auto_connect = s.main.auto_connect;
  c.sound = s.main.sound;
  c.mouse_smooth = s.main.mouse_smooth;
  c.rotate_phoneX = s.main.rotate_phoneX;
  c.rotate_phoneY = s.main.rotate_phoneY;
  c.rotateKeys = s.main.rotateKeys;
  c.rotation = s.main.rotation;
  c.lock_rotation = s.main.lock_rotation;
  c.mode = std::max(0, s.main.mode);
  c.pause_vk = s.main.pause_key;
  c.pause_key_item = s.main.pause_on;
  c.last_port = s.last_port;
  c.device_rules = ParseDeviceRules(s.window.device, s.device_ports, errors);
  return c;
}

SessionController::SessionController(ControllerEnv env, const ControllerSettings& settings,
                                     StatusSubscriber on_status)
    : on_status_(std::move(on_status)),
      serial_(env.tone, env.clock),
      console_(session_, serial_),
      connection_(session_, serial_, console_, env.tone),
      env_(std::move(env)),
      reader_(session_, env_.tone),
      device_rules_(settings.device_rules),
      last_port_(settings.last_port) {
  session_.searching = settings.auto_connect;
  session_.sound = settings.sound;
  session_.mouse_smooth = settings.mouse_smooth;
  session_.rotate_phoneX = settings.rotate_phoneX;
  session_.rotate_phoneY = settings.rotate_phoneY;
  session_.rotateKeys = settings.rotateKeys;
  session_.rotation = settings.rotation;
  session_.lock_rotation = settings.lock_rotation;
  session_.mode = settings.mode;
  session_.pause_vk = settings.pause_vk;
  pause_key_item_ = settings.pause_key_item;
  command_fd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  transports_.push_back(&serial_);
  for (Transport* transport : env_.transports) transports_.push_back(transport);
  if (env_.browser) transports_.push_back(env_.browser);
  console_.diag = &env_.diag;
  serial_.diag = &env_.diag;
  reader_.hooks.mode_processor[0] = [this] { MouseMode(session_, env_.input, mouse_state_); };
  reader_.hooks.mode_processor[1] = [this] { LfsMouseMode(session_, env_.input, lfs_state_); };
  reader_.hooks.stop_script = [this] {
    ProfileOf(kind_).stop(session_, console_);
    script_unreadable_ = true;
  };
  reader_.hooks.set_sample_label = [this](const std::string& text) {
    status_.sample = session_.acc;
    status_.sample_label = text;
  };
  // In the user modes the reaction engine takes what was queued; it sleeps until told.
  reader_.hooks.queued = [this] {
    if (KindOfMode(session_.mode.load()) == ModeKind::kUser) session_.reaction_wake.Signal();
  };
  // The page's pause button: the user's pause, which the samples do not undo.
  reader_.hooks.pause_pressed = [this] {
    if (!session_.started.load()) return;
    stalled_ = false;
    PauseKeyPressed();
  };
  reader_.hooks.diagnostic = [this](const std::string& text) {
    env_.diag.Report(DiagLevel::kWarning, status_.port + ": " + text);
  };
  status_.auto_connect = settings.auto_connect;
  status_.mode = settings.mode;
  status_.last_port = settings.last_port;
}

SessionController::~SessionController() {
  Shutdown();
  close(command_fd_);
}

void SessionController::Start() {
  if (thread_.joinable()) return;
  try {
    if (!env_.commands) {
      own_commands_ = std::make_unique<CommandRunner>();
      env_.commands = own_commands_.get();
    }
    engine_ = std::make_unique<ReactionEngine>(
        session_, env_.input, env_.clock, RuleCommandsOn(*env_.commands),
        [this](const std::string& command, const std::string& reason) {
          env_.diag.Report(DiagLevel::kError, "Cannot start the command \"" + command +
                                                  "\" of a rule: " + reason +
                                                  "; the rule tries again at longer intervals");
          // Told in the window too; the status belongs to the controller's thread.
          Post([this, command, reason] {
            status_.failed_command = command;
            status_.failed_command_reason = reason;
          });
        });
    reaction_thread_ = std::thread([this] { engine_->Run(); });
  } catch (const std::exception&) {
    env_.diag.Report(DiagLevel::kError, "Cannot start the reaction thread!");
  }
  thread_ = std::thread([this] { Run(); });
  pthread_setname_np(thread_.native_handle(), "session");
}

void SessionController::Shutdown() {
  if (thread_.joinable()) {
    stopping_ = true;
    Signal(command_fd_);
    thread_.join();
  }
  if (reaction_thread_.joinable()) {
    session_.stop_reaction = true;
    session_.reaction_wake.Signal();
    reaction_thread_.join();
    session_.stop_reaction = false;
  }
}

void SessionController::Post(std::function<void()> command) {
  {
    std::lock_guard lock(commands_mutex_);
    commands_.push_back(std::move(command));
  }
  Signal(command_fd_);
}

void SessionController::ToggleConnection(const std::string& selected_port) {
  Post([this, selected_port] {
    if (BrowserChosen()) {
      if (session_.connected.load()) {
        EndBrowserLink(LinkReason::kNone);
        env_.diag.Report(DiagLevel::kInfo, "disconnected by the user");
      }
      return;
    }
    if (session_.connected.load()) {
      if (session_.started.load()) ProfileOf(kind_).stop(session_, console_);
      connection_.Disconnect();
      serial_.CloseRestoring();
      ReleaseHeld();
      session_.searching = false;
      status_.auto_connect = false;
      status_.reason = LinkReason::kNone;
      env_.diag.Report(DiagLevel::kInfo, "disconnected by the user");
      return;
    }
    if (!TryPort(selected_port, ConnectionManager::kManualProbeTimeout, true)) {
      // A failed manual attempt is always announced, whatever "Sound" says.
      env_.tone.Beep(1000, 150);
      env_.tone.Beep(700, 150);
    }
  });
}

void SessionController::SetAutoConnect(bool ticked) {
  Post([this, ticked] {
    session_.searching = ticked;
    status_.auto_connect = ticked;
    if (ticked) next_search_ = env_.clock.Ticks();
  });
}

void SessionController::TogglePause() {
  Post([this] {
    ProfileOf(kind_).toggle_pause(session_, console_, env_.tone);
    ReportPause();
    if (session_.paused.load()) ReleaseHeld();
    // The pause's own silence is no stall, and samples do not undo it.
    stalled_ = false;
    last_byte_ = last_valid_ = last_probe_ = env_.clock.Ticks();
  });
}

void SessionController::SetPauseKeyChoice(int item) {
  Post([this, item] {
    pause_key_item_ = item;
    ProfileOf(kind_).send_pause_key_choice(session_, console_, item);
    last_byte_ = last_valid_ = env_.clock.Ticks();
  });
}

void SessionController::SetPauseKey(uint32_t vk) {
  Post([this, vk] {
    session_.pause_vk = vk;
    session_.skip_pause_press = 1;
    pause_key_set_at_ = env_.clock.Ticks();
  });
}

void SessionController::SetRotation(int32_t degrees) {
  Post([this, degrees] { ProfileOf(kind_).set_rotation(session_, console_, degrees); });
}

void SessionController::SetLockRotation(bool lock) {
  Post([this, lock] { ProfileOf(kind_).set_lock_rotation(session_, console_, lock); });
}

void SessionController::SetDevice(const std::string& choice) {
  Post([this, choice] {
    DeviceChoice parsed;
    if (!ParseDeviceChoice(choice, &parsed)) {
      env_.diag.Report(DiagLevel::kWarning, "no device profile named " + choice);
      return;
    }
    ChooseDevice(parsed, {});
  });
}

void SessionController::SetMode(int32_t mode) {
  Post([this, mode] {
    session_.mode = mode;
    // The engine forgets its failed commands with the mode, and so does the window.
    status_.failed_command.clear();
    status_.failed_command_reason.clear();
    ApplyMode();
  });
}

void SessionController::SetModeName(const std::string& name) {
  Post([this, name] { user_mode_name_ = name; });
}

void SessionController::SetSound(bool on) {
  Post([this, on] { session_.sound = on; });
}

void SessionController::SetSmoothing(int32_t smooth) {
  Post([this, smooth] { session_.mouse_smooth = smooth; });
}

void SessionController::SetRotateX(bool flip) {
  Post([this, flip] { session_.rotate_phoneX = flip; });
}

void SessionController::SetRotateY(bool flip) {
  Post([this, flip] { session_.rotate_phoneY = flip; });
}

void SessionController::SetRotateKeys(bool rotate) {
  Post([this, rotate] { session_.rotateKeys = rotate; });
}

void SessionController::SetScreenSize(int32_t width, int32_t height) {
  Post([this, width, height] {
    session_.screen_width = width;
    session_.screen_height = height;
  });
}

void SessionController::SetReadoutPace(ReadoutPace pace) {
  Post([this, pace] { readout_pace_ = pace; });
}

void SessionController::SetAssertionSink(std::function<void(const std::string&)> sink) {
  serial_.assertion_sink = std::move(sink);
}

ThreadSafeVar<std::vector<Akcja*>>& SessionController::Rules() {
  return session_.actions;
}

void SessionController::DeveloperStart(std::function<void(char)> memo) {
  Post([this, memo] { console_.DeveloperStart("python.py", memo); });
}

void SessionController::DeveloperTest() {
  Post([this] { console_.SendFile("test.py"); });
}

void SessionController::ConsoleKey(uint8_t key) {
  Post([this, key] { console_.ConsoleMemoKey(key); });
}

void SessionController::Run() {
  shown_mode_ = session_.mode.load();
  next_search_ = env_.clock.Ticks();
  rate_window_start_ = env_.clock.Ticks();
  if (BrowserChosen() && env_.start_pairing) env_.start_pairing({});
  Publish();
  while (!stopping_.load()) {
    Wait();
    RunCommands();
    if (stopping_.load()) break;
    Step();
    Publish();
  }
  // Shut-down: the script is stopped and the link closed before the thread ends.
  RunCommands();
  if (BrowserChosen()) {
    if (session_.connected.load()) EndBrowserLink(LinkReason::kNone);
    if (env_.stop_serving) env_.stop_serving();
  }
  if (session_.connected.load()) {
    if (session_.started.load()) ProfileOf(kind_).stop(session_, console_);
    connection_.Disconnect();
  }
  serial_.CloseRestoring();
  ReleaseHeld();
  status_.state = LinkState::kDisconnected;
  Publish();
}

void SessionController::Wait() {
  // The controller's own descriptors first, then each transport's, in the transports' order.
  // The lists are the controller's own, kept from wake to wake: a wake for each sample
  // allocates nothing for them, nor for the bytes it reads.
  std::vector<pollfd>& fds = wait_fds_;
  std::vector<size_t>& firsts = wait_firsts_;
  fds.assign({{command_fd_, POLLIN, 0}, {-1, POLLIN, 0}});
  if (env_.pause_keys) fds[1].fd = env_.pause_keys->Fd();
  firsts.clear();
  int64_t deadline_us = kNoDeadline;
  for (Transport* transport : transports_) {
    firsts.push_back(fds.size());
    transport->AddWaits(fds);
    deadline_us = std::min(deadline_us, transport->NextDeadlineUs());
  }
  int timeout = NextTimeoutMs(env_.clock.Ticks());
  if (deadline_us != kNoDeadline) {
    const int64_t ms = std::max<int64_t>(0, (deadline_us - env_.clock.Micros() + 999) / 1000);
    if (timeout < 0 || ms < timeout) timeout = static_cast<int>(std::min<int64_t>(ms, 60000));
  }
  const int ready = env_.clock.Poll(fds.data(), fds.size(), timeout);
  if (ready > 0) {
    if (fds[0].revents & POLLIN) Drain(command_fd_);
    if (fds[1].revents & POLLIN) TakePauseKeyEvents();
  }
  // The entries came with no events, and a failed poll leaves them so.
  const int64_t now_us = env_.clock.Micros();
  const std::span<const pollfd> all(fds);
  for (size_t t = 0; t < transports_.size(); ++t) {
    const size_t end = t + 1 < firsts.size() ? firsts[t + 1] : fds.size();
    transports_[t]->Service(all.subspan(firsts[t], end - firsts[t]), now_us);
  }
}

void SessionController::RunCommands() {
  std::vector<std::function<void()>> commands;
  {
    std::lock_guard lock(commands_mutex_);
    commands.swap(commands_);
  }
  for (auto& command : commands) command();
}

int SessionController::NextTimeoutMs(uint32_t now) const {
  const int timeout = BrowserChosen() ? BrowserTimeoutMs(now) : SessionTimeoutMs(now);
  if (!readout_held_ || readout_pace_ == ReadoutPace::kUnseen) return timeout;
  const int readout = static_cast<int>(Until(published_at_ + ReadoutIntervalMs(), now) + 1);
  return timeout < 0 ? readout : std::min(timeout, readout);
}

int SessionController::SessionTimeoutMs(uint32_t now) const {
  int64_t timeout = -1;
  const auto consider = [&](uint32_t deadline) {
    const int64_t ms = Until(deadline, now);
    if (timeout < 0 || ms < timeout) timeout = ms;
  };
  if (session_.connected.load()) {
    if (!session_.started.load()) return 0;
    if (!session_.paused.load()) consider(last_byte_ + kStallMs);
    consider(Later(last_byte_, last_probe_) + kProbeIntervalMs);
    if (static_cast<int32_t>(last_byte_ - last_valid_) > 0) consider(last_valid_ + kGarbageLimitMs);
    if (pause_key_item_ == 0 && !env_.pause_keys) consider(next_pause_poll_);
  } else if (session_.searching.load()) {
    consider(next_search_);
  }
  // The readout is renewed each second while samples come, and once more when they stop.
  if (rate_window_samples_ > 0 || status_.sample_rate > 0) consider(rate_window_start_ + 1000);
  // A deadline that has just passed is handled now; +1 keeps poll from waking a tick early.
  return timeout < 0 ? -1 : static_cast<int>(std::min<int64_t>(timeout + 1, 60000));
}

// A new mode lets go of what the old one held, wakes the reaction engine so that the rules' held
// keys are released too, and tells a started device (the micro:bit's buttons depend on it).
void SessionController::ApplyMode() {
  const int32_t mode = session_.mode.load();
  if (mode == shown_mode_) return;
  if (shown_mode_ >= 0) ReleaseHeld();
  shown_mode_ = mode;
  session_.reaction_wake.Signal();
  if (session_.started.load()) ProfileOf(kind_).mode_changed(session_, console_, KindOfMode(mode));
}

void SessionController::Step() {
  const uint32_t now = env_.clock.Ticks();
  if (!BrowserChosen() && session_.connected.load() && !serial_.IsOpen()) session_.connected = 0;
  if (BrowserChosen()) {
    // The browser's link is the device: no port is searched meanwhile.
    StepBrowser(now);
  } else if (session_.connected.load()) {
    if (serial_.LinkLost()) {
      EndConnection(LinkReason::kLinkLost, serial_.LinkError());
    } else if (!session_.started.load()) {
      StartScript(now);
    } else {
      PumpStream(now);
      if (session_.connected.load()) WatchSilence(now);
      if (session_.connected.load()) PollPauseKey(now);
    }
  } else if (session_.searching.load() && Reached(next_search_, now)) {
    SearchRound(now);
    // The next round comes at the search's pace, or sooner where a port's wait ends before: a
    // round that came late (a slow probe of another port, a busy machine) must not put off a
    // port's try by up to a whole round.
    const uint32_t after = env_.clock.Ticks();
    next_search_ = after + kSearchIntervalMs;
    if (const std::optional<uint32_t> ready = retries_.NextDeadline(after);
        ready && !Reached(next_search_, *ready)) {
      next_search_ = *ready;
    }
  }
  UpdateRates(env_.clock.Ticks());
  const bool connected = session_.connected.load() != 0;
  if (connected && session_.started.load()) {
    status_.state = session_.paused.load() ? LinkState::kPaused : LinkState::kRunning;
  } else if (connected) {
    status_.state = LinkState::kConnected;
  } else {
    status_.state = session_.searching.load() ? LinkState::kSearching : LinkState::kDisconnected;
  }
}

void SessionController::SearchRound(uint32_t now) {
  std::vector<std::string> found = env_.list_ports(ConnectionManager::kPortLimit);
  // A port that left the list and came back is a new device: it starts with no waiting, and
  // one that was left alone is looked at again.
  retries_.Keep(found);
  std::erase_if(left_alone_, [&](const std::string& path) {
    return std::find(found.begin(), found.end(), path) == found.end();
  });
  if (found != listed_ || !searched_) {
    listed_ = found;
    status_.ports = found;
    searched_ = true;
    std::string text = found.empty() ? "no ports found" : "ports searched: ";
    for (size_t i = 0; i < found.size(); ++i) text += (i ? ", " : "") + found[i];
    env_.diag.Report(DiagLevel::kInfo, text);
  }
  if (env_.unavailable_ports) status_.unavailable_ports = env_.unavailable_ports();
  // The port where the device ran last comes first; ports that failed before wait their
  // interval and then come after the others.
  for (const auto& path : retries_.Order(LastPortFirst(found, last_port_), now)) {
    if (stopping_.load() || !session_.searching.load()) return;
    if (env_.holder_of) {
      if (const std::string holder = env_.holder_of(path); !holder.empty()) {
        env_.diag.Report(DiagLevel::kInfo, path + " skipped: " + holder);
        retries_.Failed(path, now);
        continue;
      }
    }
    if (left_alone_.count(path)) continue;
    if (TryPort(path, ConnectionManager::kSearchProbeTimeout, false)) return;
  }
}

bool SessionController::TryPort(const std::string& path, int probe_timeout_ms, bool by_hand) {
  status_.port = path;
  choice_ = ChoiceForPort(device_rules_, path);
  // A Bluetooth link comes up while it is opened and answers late; a queued command cuts the
  // wait short.
  const bool bluetooth = DescribePort(path, env_.sysfs_root).kind == PortKind::kBluetooth;
  connection_.open_wait = bluetooth ? OpenWait{kBluetoothOpenMs, command_fd_, &env_.clock} : OpenWait{};
  if (bluetooth)
    probe_timeout_ms = std::max(probe_timeout_ms, ConnectionManager::kManualProbeTimeout);
  const DeviceConnect connect =
      by_hand ? ConnectDeviceByHand(connection_, path, choice_, env_.sysfs_root)
              : ConnectDevice(connection_, path, probe_timeout_ms, choice_, env_.sysfs_root);
  if (connect.connected) {
    kind_ = connect.kind;
    status_.reason = LinkReason::kNone;
    status_.device = std::string(DeviceKindName(kind_));
    env_.diag.Report(DiagLevel::kInfo,
                     "connected to " + path + " as " + std::string(DeviceKindName(kind_)));
    return true;
  }
  retries_.Failed(path, env_.clock.Ticks());
  if (!connect.failure.empty()) {
    status_.reason = LinkReason::kCannotOpen;
    status_.reason_detail = connect.failure;
    env_.diag.Report(DiagLevel::kInfo, "cannot open " + path + ": " + connect.failure);
  } else if (!connect.status.empty()) {
    // Something answered that is not a device of ours: it is not typed to again while listed.
    left_alone_.insert(path);
    status_.reason = LinkReason::kLeftAlone;
    status_.reason_detail = connect.status;
    env_.diag.Report(DiagLevel::kInfo, path + " left alone: " + connect.status);
  } else {
    status_.reason = LinkReason::kNoAnswer;
    status_.reason_detail.clear();
    env_.diag.Report(DiagLevel::kInfo, path + ": no console answered");
  }
  status_.reason_port = path;
  return false;
}

void SessionController::StartScript(uint32_t now) {
  env_.diag.Report(DiagLevel::kInfo, "uploading the script to " + status_.port);
  reader_.Reset();
  ScriptStart start = StartDevice(kind_, session_, console_);
  bool refused = false;  // some profile's script met an answer that was not its own
  while (!start.started) {
    refused |= start.refused;
    if (serial_.LinkLost()) return EndConnection(LinkReason::kLinkLost, serial_.LinkError());
    // A console that is not the phone's may be a board that another profile speaks to.
    const DeviceDecision next = ChooseAfterFailure(kind_, start.answer, choice_, status_.port);
    if (!next.kind) {
      // No profile speaks to it: typing the scripts again at every search would only repeat
      // this, so it is left alone while listed. A console that said nothing at all may be one
      // that restarted behind the link during the upload: it is tried again at its interval.
      if (!refused) return EndConnection(LinkReason::kScriptFailed, start.answer);
      left_alone_.insert(status_.port);
      EndConnection(LinkReason::kScriptFailed, next.status.empty() ? start.answer : next.status);
      return;
    }
    kind_ = *next.kind;
    status_.device = std::string(DeviceKindName(kind_));
    env_.diag.Report(DiagLevel::kInfo,
                     "trying the " + status_.device + " profile on " + status_.port);
    start = StartDevice(kind_, session_, console_);
  }
  // Only a running script ends the port's waits: a console that answers but never takes the
  // script (a board that restarts at every upload) is tried at ever longer intervals.
  retries_.Connected(status_.port);
  ProfileOf(kind_).send_pause_key_choice(session_, console_, pause_key_item_);
  ProfileOf(kind_).mode_changed(session_, console_, KindOfMode(session_.mode.load()));
  last_byte_ = last_valid_ = last_probe_ = env_.clock.Ticks();
  messages_seen_ = reader_.messages;
  valid_since_start_ = false;
  script_unreadable_ = false;
  next_pause_poll_ = now;
  env_.diag.Report(DiagLevel::kInfo, "script started on " + status_.port);
  last_port_ = status_.port;
  status_.last_port = status_.port;
}

void SessionController::PumpStream(uint32_t now) {
  std::vector<uint8_t>& bytes = pumped_;
  serial_.rx.TakeAll(bytes);
  if (bytes.empty()) return;
  FeedStream(bytes, now, serial_.rx.LastAppendMicros());
  if (script_unreadable_) {
    script_unreadable_ = false;
    // Restarting is worth it only for a device that has spoken the stream since the last start.
    if (!valid_since_start_) EndConnection(LinkReason::kNotTheDevice, "");
  }
}

void SessionController::FeedStream(const std::vector<uint8_t>& bytes, uint32_t now,
                                   int64_t arrived_us) {
  last_byte_ = now;
  const uint64_t samples_before = reader_.samples;
  ProfileOf(kind_).read_lines(reader_, bytes.data(), bytes.size());
  if (reader_.messages != messages_seen_) {
    messages_seen_ = reader_.messages;
    last_valid_ = now;
    valid_since_start_ = true;
  }
  if (reader_.samples != samples_before) {
    rate_window_samples_ += reader_.samples - samples_before;
    if (KindOfMode(session_.mode.load()) != ModeKind::kUser) {
      latency_sum_ms_ += static_cast<double>(env_.clock.Micros() - arrived_us) / 1000.0;
      ++latency_count_;
    }
  }
}

void SessionController::WatchSilence(uint32_t now) {
  if (static_cast<int32_t>(last_byte_ - last_valid_) > 0 &&
      Reached(last_valid_ + kGarbageLimitMs, now)) {
    EndConnection(LinkReason::kNotTheDevice, "");
    return;
  }
  if (!session_.paused.load() && Reached(last_byte_ + kStallMs, now)) reader_.Stall();
  if (Reached(Later(last_byte_, last_probe_) + kProbeIntervalMs, now)) {
    last_probe_ = now;
    env_.diag.Report(DiagLevel::kInfo, "probing the silent console on " + status_.port);
    if (!ProfileOf(kind_).probe(connection_, ConnectionManager::kManualProbeTimeout)) {
      if (serial_.LinkLost()) return EndConnection(LinkReason::kLinkLost, serial_.LinkError());
      EndConnection(LinkReason::kProbeSilent, "");
      return;
    }
    last_probe_ = env_.clock.Ticks();
  }
}

void SessionController::PollPauseKey(uint32_t now) {
  if (env_.pause_keys || pause_key_item_ != 0 || !Reached(next_pause_poll_, now)) return;
  next_pause_poll_ = now + kPauseKeyPollMs;
  if (!env_.key_state.PressedSincePreviousPoll(session_.pause_vk.load())) return;
  if (session_.skip_pause_press) {
    session_.skip_pause_press = 0;
    return;
  }
  PauseKeyPressed();
}

void SessionController::TakePauseKeyEvents() {
  const uint32_t vk = session_.pause_vk.load();
  bool pressed = false;
  for (const KeyEvent& event : env_.pause_keys->ReadEvents())
    pressed |= event.down && event.vk == vk;
  // Only the keyboard choice pauses from the PC, and only a connected session_.
  if (!pressed || pause_key_item_ != 0 || !session_.connected.load() || !session_.started.load()) {
    return;
  }
  // The press that the user just captured as the new pause key is no pause.
  if (session_.skip_pause_press && env_.clock.Ticks() - pause_key_set_at_ < 1000) {
    session_.skip_pause_press = 0;
    return;
  }
  session_.skip_pause_press = 0;
  PauseKeyPressed();
}

void SessionController::PauseKeyPressed() {
  ProfileOf(kind_).toggle_pause(session_, console_, env_.tone);
  ReportPause();
  if (session_.paused.load()) ReleaseHeld();
  last_byte_ = last_valid_ = last_probe_ = env_.clock.Ticks();
}

void SessionController::EndConnection(LinkReason reason, std::string detail) {
  const std::string path = status_.port;
  // Whatever uses the port next finds it as it was before this connection_.
  serial_.CloseRestoring();
  ReleaseHeld();
  session_.connected = 0;
  session_.started = false;
  session_.paused = true;
  status_.reason = reason;
  status_.reason_port = path;
  status_.reason_detail = std::move(detail);
  retries_.Failed(path, env_.clock.Ticks());
  next_search_ = env_.clock.Ticks();
  std::string text = "connection to " + path + " ended";
  if (!status_.reason_detail.empty()) text += ": " + status_.reason_detail;
  env_.diag.Report(DiagLevel::kWarning, text);
}

void SessionController::UpdateRates(uint32_t now) {
  const uint32_t span = now - rate_window_start_;
  if (span < 1000) return;
  status_.sample_rate = rate_window_samples_ * 1000.0 / span;
  status_.latency_ms = latency_count_ ? latency_sum_ms_ / latency_count_ : 0;
  rate_window_start_ = now;
  rate_window_samples_ = 0;
  latency_sum_ms_ = 0;
  latency_count_ = 0;
}

void SessionController::ReportPause() {
  env_.diag.Report(DiagLevel::kInfo, session_.paused.load() ? "paused on the PC" : "resumed");
}

void SessionController::ReleaseHeld() {
  if (env_.release_held) env_.release_held();
}

uint32_t SessionController::ReadoutIntervalMs() const {
  return readout_pace_ == ReadoutPace::kWatched ? kReadoutIntervalMs
                                                : kBackgroundReadoutIntervalMs;
}

void SessionController::Publish() {
  status_.paused = session_.paused.load();
  status_.mode = session_.mode.load();
  if (status_ == published_) {
    readout_held_ = false;
    return;
  }
  const uint32_t now = env_.clock.Ticks();
  // The last status of a shut-down is never held.
  readout_held_ = !stopping_.load() &&
                  (readout_pace_ == ReadoutPace::kUnseen ||
                   !Reached(published_at_ + ReadoutIntervalMs(), now)) &&
                  DiffersInReadoutOnly(status_, published_);
  if (readout_held_) return;
  published_ = status_;
  published_at_ = now;
  if (on_status_) on_status_(published_);
}

}  // namespace quorvex
