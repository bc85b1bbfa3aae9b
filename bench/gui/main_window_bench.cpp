// SPDX-License-Identifier: GPL-3.0-or-later
// The window's own work: building it (start-up without settings), one status tick while the
// window searches, and one while a session runs. Offscreen platform, no phone: the ticks measure
// the window's bookkeeping, not a console exchange.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTimer>
#include <cstdlib>
#include <memory>

#include "core/clock.h"
#include "core/stderr_diagnostics.h"
#include "gui/main_window.h"
#include "gui/status_mailbox.h"
#include "session/session_controller.h"
#include "support/fake_key_state.h"
#include "support/recording_backend.h"
#include "support/recording_tone.h"
#include "support/temp_dir.h"

using namespace quorvex;

namespace {

struct Fixture {
  TempDir dir;
  RecordingTone tone;
  FakeKeyState keys;
  RecordingBackend input;
  SteadyClock clock;
  NullDiagnostics diag;
  StatusMailbox statuses;
  SessionController controller{
      ControllerEnv{tone, input, keys, diag, clock, [](int) { return std::vector<std::string>{}; }},
      ControllerSettings{}, [this](const ControllerStatus& s) { statuses.Put(s); }};

  std::unique_ptr<MainWindow> Make() {
    return std::make_unique<MainWindow>(MainWindowEnv{
        controller, statuses, keys, "recorder", LoadProgramSettings(dir.File("conf.ini")),
        dir.path.string(), [](const std::string&, const std::string&) {}});
  }
};

void BM_StartUp(benchmark::State& state) {
  Fixture f;
  for (auto _ : state) {
    auto form = f.Make();
    benchmark::DoNotOptimize(form.get());
  }
}
BENCHMARK(BM_StartUp)->Unit(benchmark::kMillisecond);

// One status event from the controller while samples flow.
void BM_StatusEventRunning(benchmark::State& state) {
  Fixture f;
  auto form = f.Make();
  ControllerStatus status;
  status.state = LinkState::kRunning;
  int i = 0;
  for (auto _ : state) {
    status.sample = {i % 600, -(i % 300), 100};
    status.sample_label = "Acc";
    status.sample_rate = i++ % 100;
    form->ShowStatus(status);
  }
}
BENCHMARK(BM_StatusEventRunning)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
