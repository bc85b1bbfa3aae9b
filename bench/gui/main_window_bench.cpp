// The window's own work: building it (start-up without settings), one status tick while the
// window searches, and one while a session runs. Offscreen platform, no phone: the ticks measure
// the window's bookkeeping, not a console exchange.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTimer>
#include <cstdlib>
#include <memory>

#include "core/clock.h"
#include "gui/main_window.h"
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

  std::unique_ptr<TForm1> Make() {
    auto form = std::make_unique<TForm1>(
        MainWindowEnv{tone, keys, input, "recorder", clock, dir.File("conf.ini"), dir.path.string(),
                      [](int) { return std::vector<std::string>{}; },
                      [](const std::string&, const std::string&) {}});
    form->Timer1->stop();
    form->tAcc->stop();
    return form;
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

void BM_StatusTickSearching(benchmark::State& state) {
  Fixture f;
  auto form = f.Make();
  for (auto _ : state) form->Timer1Timer();
  form->Timer6->stop();
}
BENCHMARK(BM_StatusTickSearching)->Unit(benchmark::kMicrosecond);

void BM_StatusTickRunning(benchmark::State& state) {
  Fixture f;
  auto form = f.Make();
  // The link is not open, so each tick would clear `connected`: only the bookkeeping runs.
  int i = 0;
  for (auto _ : state) {
    form->session.acc = {i % 600, -(i % 300), 100};
    ++i;
    form->UpdateStatus();
    form->SizeWindow();
  }
}
BENCHMARK(BM_StatusTickRunning)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
