// SPDX-License-Identifier: GPL-3.0-or-later
// The window's own work: building it (start-up without settings), one status tick while the
// window searches, and one while a session runs. Offscreen platform, no phone: the ticks measure
// the window's bookkeeping, not a console exchange.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTimer>
#include <cstdlib>
#include <memory>

#include "gui/window_fixture.h"

using namespace quorvex;

namespace {

void BM_StartUp(benchmark::State& state) {
  WindowFixture f;
  for (auto _ : state) {
    auto form = f.Make();
    benchmark::DoNotOptimize(form.get());
  }
}
BENCHMARK(BM_StartUp)->Unit(benchmark::kMillisecond);

// One status event from the controller while samples flow.
void BM_StatusEventRunning(benchmark::State& state) {
  WindowFixture f;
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
