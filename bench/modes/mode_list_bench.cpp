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

#include "gui/window_fixture.h"

using namespace quorvex;

namespace {

struct Fixture : WindowFixture {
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
