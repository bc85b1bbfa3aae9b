// Program entry: the platform services, the main window, the message loop. SIGTERM and SIGINT
// close the window like its close button, so the phone's script is stopped and the settings are
// saved before the program ends.

#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QHelpEvent>
#include <QProxyStyle>
#include <QSocketNotifier>
#include <QToolTip>
#include <csignal>
#include <memory>
#include <string>

#include "core/clock.h"
#include "gui/main_window.h"
#include "input/input_backend.h"
#include "input/open_input_backend.h"
#include "modes/settings.h"
#include "serial/list_ports.h"
#include "session/key_state.h"
#include "session/tone_player_alsa.h"

using namespace quorvex;

namespace {

// Written by the signal handler, read by the window's thread through a socket notifier.
int g_signal_pipe[2] = {-1, -1};

void OnSignal(int) {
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
}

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

}  // namespace

int main(int argc, char** argv) {
  CatchTerminationSignals();
  QApplication app(argc, argv);
  app.setStyle(new HintStyle);
  HintDuration hint_duration;
  app.installEventFilter(&hint_duration);

  AlsaTonePlayer tone;
  std::string input_name;
  std::unique_ptr<InputBackend> input = OpenInputBackend(&input_name);
  std::unique_ptr<KeyState> key_state = OpenKeyState();
  SteadyClock clock;
  const std::string conf_ini = ConfIniPath();

  TForm1 form(MainWindowEnv{
      tone,
      *key_state,
      *input,
      input_name,
      clock,
      conf_ini,
      ".",
      [conf_ini](int capacity) { return ListPorts(capacity, ReadPortPatterns(conf_ini)); },
      {}});

  QSocketNotifier signal_notifier(g_signal_pipe[0], QSocketNotifier::Read);
  QObject::connect(&signal_notifier, &QSocketNotifier::activated, &form, [&form] {
    char byte;
    while (read(g_signal_pipe[0], &byte, 1) > 0) {
    }
    form.close();
  });

  form.show();
  return app.exec();
}
