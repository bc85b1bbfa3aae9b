// SPDX-License-Identifier: GPL-3.0-or-later
// Program entry: the command line, the settings, the platform services, the session controller,
// the main window and the message loop. The settings are read here once, with the command line
// over them, and saved here alone. SIGTERM, SIGINT and SIGHUP close the window like its close
// button, so the device's script is stopped and the settings are saved before the program ends.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QHelpEvent>
#include <QProxyStyle>
#include <QSocketNotifier>
#include <QToolTip>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "app/browser_device.h"
#include "app/browser_serving.h"
#include "app/command_line.h"
#include "core/clock.h"
#include "core/input_backend.h"
#include "core/stderr_diagnostics.h"
#include "devices/profile_chooser.h"
#include "gui/main_window.h"
#include "gui/pairing_panel.h"
#include "gui/search_hint.h"
#include "gui/status_mailbox.h"
#include "input/command_line.h"
#include "input/held_input.h"
#include "modes/atomic_file.h"
#include "modes/ini_file.h"
#include "modes/old_modes.h"
#include "modes/paths.h"
#include "modes/program_settings.h"
#include "modes/settings.h"
#include "platform/alsa/tone_player_alsa.h"
#include "platform/evdev/evdev_key_source.h"
#include "platform/open_input_backend.h"
#include "platform/x11/key_state_x11.h"
#include "quorvex_version.h"
#include "serial/list_ports.h"
#include "session/session_controller.h"

using namespace quorvex;

namespace {

// Written by the signal handler, read by the window's thread through a socket notifier.
int g_signal_pipe[2] = {-1, -1};
// Until the window stands, nothing is held, running or unsaved: a signal ends the program at
// once, also while a large mode folder is listed.
volatile sig_atomic_t g_window_ready = 0;

void OnSignal(int signo) {
  if (!g_window_ready) _exit(128 + signo);
  const char byte = 1;
  [[maybe_unused]] const ssize_t n = write(g_signal_pipe[1], &byte, 1);
}

void CatchTerminationSignals() {
  if (pipe2(g_signal_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGHUP, &action, nullptr);
}

// Reads the command line on a bare application object, so that --help, --version and usage
// errors need no display; they print and end the program.
Options ReadCommandLine(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("quorvex"));
  QCoreApplication::setApplicationVersion(QLatin1String(kVersion));
  const CommandLine line = ParseCommandLine(QCoreApplication::arguments());
  if (line.done) {
    std::fputs(line.text.c_str(), line.exit_code == kExitOk ? stdout : stderr);
    std::exit(line.exit_code);
  }
  return line.options;
}

bool HasDisplay() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
    const char* value = getenv(name);
    if (value != nullptr && *value != '\0') return true;
  }
  return false;
}

bool IsWaylandSession() {
  const char* type = getenv("XDG_SESSION_TYPE");
  return type != nullptr && std::string_view(type) == "wayland";
}

// Why another process holds the port, looked at right before it is probed (a scan of every
// process's descriptors, too dear for each listing).
std::string HolderOf(const std::string& path) {
  PortInfo info;
  info.path = path;
  std::vector<PortInfo> port{info};
  MarkHeldPorts(port);
  return port[0].status == PortStatus::kHeld ? port[0].reason : std::string();
}

// The free ports to search, with the "ports" key read again only when conf.ini changed since
// the last round. Why a port is not free is reported once each time it changes.
class PortSource {
 public:
  // `patterns` and `stamp` are those of the reading at start, read again once conf.ini changes.
  PortSource(std::string conf_ini, std::string fixed_port, std::string permission_guide,
             Diagnostics& diag, std::vector<std::string> patterns, int64_t stamp)
      : conf_ini_(std::move(conf_ini)),
        fixed_port_(std::move(fixed_port)),
        permission_guide_(std::move(permission_guide)),
        diag_(&diag),
        patterns_(std::move(patterns)),
        stamp_(stamp) {}

  std::vector<std::string> operator()(int capacity) {
    if (!fixed_port_.empty()) {
      ReportFixedPort();
      return {fixed_port_};
    }
    struct stat info {};
    const bool present = stat(conf_ini_.c_str(), &info) == 0;
    const int64_t stamp =
        present ? int64_t{info.st_mtim.tv_sec} * 1000000000 + info.st_mtim.tv_nsec : -1;
    if (stamp != stamp_) {
      patterns_ = ReadPortPatterns(conf_ini_);
      stamp_ = stamp;
    }
    std::vector<std::string> free;
    std::vector<std::pair<std::string, std::string>> unavailable;
    for (const PortInfo& port : SurveyPorts(patterns_)) {
      if (port.status == PortStatus::kOk) {
        if (int(free.size()) < capacity) free.push_back(port.path);
      } else {
        unavailable.emplace_back(port.path, port.reason);
      }
    }
    if (unavailable != unavailable_) {
      for (const auto& [path, reason] : unavailable) {
        const std::string guide =
            IsPermissionDenied(reason) ? " (guide: " + permission_guide_ + ")" : std::string();
        diag_->Report(DiagLevel::kInfo, path + ": " + reason + guide);
      }
      unavailable_ = std::move(unavailable);
    }
    return free;
  }

  // The ports of the last listing that cannot be used now, with the reason.
  const std::vector<std::pair<std::string, std::string>>& Unavailable() const {
    return unavailable_;
  }

 private:
  // The port of --port is tried whatever it is; that the user may not open it is said once each
  // time that changes, with the fix, as for the ports that the search finds.
  void ReportFixedPort() {
    std::string reason;
    for (const PortInfo& port : SurveyPorts({fixed_port_})) {
      if (port.path == fixed_port_ && port.status == PortStatus::kDenied) reason = port.reason;
    }
    if (reason == fixed_reason_) return;
    fixed_reason_ = reason;
    if (!reason.empty()) {
      diag_->Report(DiagLevel::kInfo,
                    fixed_port_ + ": " + reason + " (guide: " + permission_guide_ + ")");
    }
  }

  std::string conf_ini_;
  std::string fixed_port_;
  std::string fixed_reason_;      // why the port of --port may not be opened; empty: it may
  std::string permission_guide_;  // the guide that tells how to get a port's permission
  Diagnostics* diag_;
  std::vector<std::pair<std::string, std::string>> unavailable_;
  std::vector<std::string> patterns_;
  int64_t stamp_ = -1;
};

// Hints appear 1 ms after the pointer comes to rest...
class HintStyle : public QProxyStyle {
 public:
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* data) const override {
    if (hint == SH_ToolTip_WakeUpDelay) return 1;
    return QProxyStyle::styleHint(hint, option, widget, data);
  }
};

// ...and stay for 18 s.
class HintDuration : public QObject {
 public:
  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* widget = qobject_cast<QWidget*>(watched);
    if (event->type() != QEvent::ToolTip || !widget || widget->toolTip().isEmpty()) return false;
    QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), widget->toolTip(), widget,
                       QRect(), 18000);
    return true;
  }
};

// Where the phone's browser is served: --listen, else conf.ini's browser_address and
// browser_port, else the PC's first LAN address (an empty address).
ListenAddress BrowserListenAddress(const Options& options, const ProgramSettings& settings,
                                   Diagnostics& diag) {
  std::string error;
  const ListenAddress listen =
      options.listen.empty()
          ? ListenAddressOfSettings(settings.browser_address, settings.browser_port, &error)
          : ParseListenAddress(options.listen).value_or(ListenAddress{});
  if (!error.empty()) diag.Report(DiagLevel::kWarning, error);
  return listen;
}

PairingView ViewOf(const PairingStart& start) {
  return {start.no_address,  start.error,       start.url, start.address,
          start.fingerprint, start.certificate, start.lan};
}

}  // namespace

int main(int argc, char** argv) {
  // First of all, so that a signal at any point of the start ends it as one during the start.
  CatchTerminationSignals();
  const Options options = ReadCommandLine(argc, argv);
  StderrDiagnostics diag(options.verbose);
  if (!HasDisplay()) {
    if (access("/dev/uinput", W_OK) != 0) {
      std::fprintf(stderr,
                   "quorvex: needs an X11 or Wayland display, or a writable /dev/uinput to run "
                   "without one\n");
      return kExitCannotRun;
    }
    // Input through uinput works without a display; the window then has nowhere to show.
    diag.Report(DiagLevel::kWarning, "no display: running without a window, input through uinput");
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
  }
  IgnoreFileSizeSignal();
  QApplication app(argc, argv);
  QApplication::setApplicationVersion(QLatin1String(kVersion));
  // Wayland matches the window to its desktop entry and icon by this name.
  QGuiApplication::setDesktopFileName(QLatin1String(kAppId));
  InstallTranslations(app);
  app.setStyle(new HintStyle);
  HintDuration hint_duration;
  app.installEventFilter(&hint_duration);

  AlsaTonePlayer tone;
  InputChoice choice = ChooseInputBackend(InputEnvironment{}, diag);
  // Every key and button the program presses is remembered, so that none stays held.
  auto input = std::make_unique<HeldInput>(std::move(choice.backend));
  // One key state for the controller's pause key, one for the window's "Point to": each is used
  // by one thread only.
  std::unique_ptr<KeyState> pause_key_state = OpenKeyState();
  std::unique_ptr<KeyState> pointer_state = OpenKeyState();
  // The pause key as events to sleep on: from the X server where it records keys, else from the
  // keyboards' evdev devices (a Wayland session).
  KeyEventSource* pause_keys = pause_key_state->Events();
  EvdevKeyboards keyboards;
  std::string pause_key_text;
  if (pause_keys == nullptr && IsWaylandSession()) {
    keyboards = OpenEvdevKeyboards(diag);
    pause_keys = keyboards.source.get();
    pause_key_text = keyboards.text;
  }
  SteadyClock clock;
  // The one reading of conf.ini: its settings, what the window must tell of it, and the mode
  // folder that it may name.
  const PathOverrides overrides{options.config, options.modes};
  ProgramPaths paths = ResolveConfIni(overrides, ExecutableDir());
  const ConfIniReading conf = ReadConfIni(paths.conf_ini);
  paths.modes_dir = ResolveModesDir(paths, overrides, ExecutableDir(), conf.settings.mode_folder);
  diag.Report(DiagLevel::kInfo, "settings: " + paths.conf_ini + ", modes: " + paths.modes_dir);
  // What saves killed midway left in the folders that the program saves to.
  const auto report_stale = [&diag](const std::string& text) {
    diag.Report(DiagLevel::kInfo, text);
  };
  std::error_code real_ec;
  const std::filesystem::path real_conf =
      std::filesystem::weakly_canonical(paths.conf_ini, real_ec);
  RemoveStaleSaves((real_ec ? std::filesystem::path(paths.conf_ini) : real_conf).parent_path(),
                   report_stale);
  RemoveStaleSaves(paths.modes_dir, report_stale);

  // A device chosen with --device is used, and shown in the Device box, but not saved: the file
  // keeps its own unless the user picks another.
  const ProgramSettings& file_settings = conf.settings;
  const CommandLineSettings command_line{options.device};
  const ProgramSettings settings = LaidOver(file_settings, command_line);

  StatusMailbox statuses;
  // The rules' command lines and the rule editor's "Test" start here; it outlives both.
  CommandRunner commands;
  // Listed on the controller's thread, which alone calls both.
  const std::string permission_guide =
      GuidePath(GuideFolder(ExecutableDir()), "permissions.md").toStdString();
  auto ports =
      std::make_shared<PortSource>(paths.conf_ini, options.port, permission_guide, diag,
                                   SplitPortPatterns(file_settings.ports), conf.modified_ns);
  ControllerEnv controller_env{tone,
                               *input,
                               *pause_key_state,
                               diag,
                               clock,
                               [ports](int capacity) { return (*ports)(capacity); },
                               [&input] { input->ReleaseAll(); }};
  controller_env.unavailable_ports = [ports] { return ports->Unavailable(); };
  controller_env.pause_keys = pause_keys;
  controller_env.holder_of = HolderOf;
  controller_env.commands = &commands;
  // The phone's browser is served only while it is the device chosen; the controller starts
  // and stops its server on its own thread. The window hears of each pairing on its own.
  const std::string config_folder = std::filesystem::path(paths.conf_ini).parent_path().string();
  BrowserDevice browser(clock, config_folder.empty() ? "." : config_folder,
                        [&diag](const std::string& text) { diag.Report(DiagLevel::kInfo, text); });
  SystemNetworkAddresses addresses;
  MainWindow* window = nullptr;  // set before the controller starts
  BrowserServing serving{browser, addresses, diag, BrowserListenAddress(options, settings, diag),
                         [&window](const PairingStart& start) {
                           QMetaObject::invokeMethod(window, [window, view = ViewOf(start)] {
                             window->ShowPairing(view);
                           });
                         }};
  ServeBrowser(controller_env, serving);
  std::vector<std::string> rule_errors;
  const ControllerSettings controller_settings = ControllerSettingsOf(settings, &rule_errors);
  for (const std::string& error : rule_errors) diag.Report(DiagLevel::kWarning, error);
  SessionController controller(std::move(controller_env), controller_settings,
                               [&statuses](const ControllerStatus& s) { statuses.Put(s); });
  MainWindowEnv window_env{controller,      statuses, *pointer_state, choice.name, settings,
                           paths.modes_dir, {}};
  window_env.no_input_text = choice.no_input_text;
  window_env.uinput_unusable = !choice.uinput_help.empty();
  window_env.wayland_session = IsWaylandSession();
  window_env.pause_key_text = pause_key_text;
  window_env.settings_problems = conf.problems;
  for (const std::string& problem : window_env.settings_problems) {
    diag.Report(DiagLevel::kWarning, problem);
  }
  window_env.diag = &diag;
  window_env.commands = &commands;
  window_env.input = input.get();
  window_env.start_mode = options.mode;
  window_env.remember_port = [&diag, conf = paths.conf_ini](const std::string& port) {
    if (const SaveResult saved = SaveLastPort(conf, port); !saved) {
      diag.Report(DiagLevel::kError, saved.error->Text());
    }
  };
  window_env.mark_old_modes_offered = [&diag, conf = paths.conf_ini] {
    if (const SaveResult marked = MarkOldModesOffered(conf); !marked) {
      diag.Report(DiagLevel::kError, marked.error->Text());
    }
  };
  window_env.remember_phone_address = [&diag, conf = paths.conf_ini](const std::string& address) {
    if (const SaveResult saved = WriteIniString(conf, "Main", "browser_address", address); !saved) {
      diag.Report(DiagLevel::kError, saved.error->Text());
    }
  };
  MainWindow form(std::move(window_env));
  window = &form;
  // The link's assertions come from its threads; message boxes belong to the window's.
  controller.SetAssertionSink([&form](const std::string& text) {
    QMetaObject::invokeMethod(&form, [&form, text] { form.ShowAssertion(text); });
  });
  g_window_ready = 1;
  controller.Start();

  QSocketNotifier signal_notifier(g_signal_pipe[0], QSocketNotifier::Read);
  QObject::connect(&signal_notifier, &QSocketNotifier::activated, &form, [&form] {
    char byte;
    while (read(g_signal_pipe[0], &byte, 1) > 0) {
    }
    form.CloseBySignal();
  });

  form.show();
  const int code = app.exec();
  controller.Shutdown();
  const ProgramSettings saved = ToSave(form.CurrentSettings(), file_settings, command_line);
  // A message box here could hold up a shut-down by signal: stderr says it.
  if (const SaveResult result = SaveProgramSettings(paths.conf_ini, saved); !result) {
    diag.Report(DiagLevel::kError, result.error->Text());
    return kExitCannotRun;
  }
  return code;
}
