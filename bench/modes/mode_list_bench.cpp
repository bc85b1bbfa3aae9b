// SPDX-License-Identifier: GPL-3.0-or-later
// A mode folder of 1,000 and of 10,000 mode files: from the window's construction to the mode
// list listed and shown (the settings read, every mode file looked at, the items placed). The
// cost should grow with the count, not with its square. Offscreen platform, no device.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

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

  explicit Fixture(int modes) {
    const std::string rule =
        "action=1 \r\n\treaction=0 \r\n\taction_key=50 \r\n\treaction_key=65 \r\n"
        "\treaction_button=0 \r\n\taction_updown=0 \r\n\treaction_updown=0 \r\n"
        "\treaction_follow=0 \r\n\treaction_tempo=0 \r\n\tacc_min=0 \r\n\tacc_max=0 \r\n"
        "\tacc_speed=0 \r\n\tr_mouse_move_x=0 \r\n\tr_mouse_move_y=0 \r\n"
        "\treaction_shift=0 \r\n\tr_command_line=\r\n";
    for (int i = 0; i < modes; ++i) {
      std::ofstream(dir.File("Mode" + std::to_string(i) + ".ini"), std::ios::binary)
          << "count: 1 \r\n" + rule;
    }
  }

  std::unique_ptr<MainWindow> Make() {
    return std::make_unique<MainWindow>(MainWindowEnv{
        controller, statuses, keys, "recorder", LoadProgramSettings(dir.File("conf.ini")),
        dir.path.string(), [](const std::string&, const std::string&) {}});
  }
};

void BM_ListAndShowModes(benchmark::State& state) {
  Fixture f(int(state.range(0)));
  for (auto _ : state) {
    auto form = f.Make();
    form->show();
    QApplication::processEvents();
    benchmark::DoNotOptimize(form.get());
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ListAndShowModes)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Complexity();

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
