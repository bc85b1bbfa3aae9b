// SPDX-License-Identifier: GPL-3.0-or-later
// The cost of injecting through XTest into a private Xvfb, and of one Mouse mode call.

#include <benchmark/benchmark.h>

#include <memory>

#include "input/input_ops.h"
#include "input/mouse_mode.h"
#include "platform/x11/input_backend_xtest.h"
#include "support/recording_backend.h"
#include "support/xvfb.h"

namespace quorvex {

namespace {

// One server for the whole run, stopped at exit.
InputBackend* XTest() {
  static Xvfb server(1280, 1024);
  static std::unique_ptr<InputBackend> in =
      server.ok() ? OpenXTestBackend(server.display().c_str()) : nullptr;
  return in.get();
}

void BM_XTestSetPointerPos(benchmark::State& state) {
  InputBackend* in = XTest();
  if (!in) return state.SkipWithError("Xvfb did not start");
  int i = 0;
  for (auto _ : state) {
    SetPointerPos(*in, 100 + i, 200);
    i = (i + 1) % 1000;
  }
}
BENCHMARK(BM_XTestSetPointerPos);

// A whole hit, its 1 ms pause included.
void BM_XTestKeyHit(benchmark::State& state) {
  InputBackend* in = XTest();
  if (!in) return state.SkipWithError("Xvfb did not start");
  for (auto _ : state) SendKeyHit(*in, 'A', 0);
}
BENCHMARK(BM_XTestKeyHit)->Unit(benchmark::kMicrosecond);

// The same two key events without the pause: what the injection itself costs.
void BM_XTestKeyDownUp(benchmark::State& state) {
  InputBackend* in = XTest();
  if (!in) return state.SkipWithError("Xvfb did not start");
  for (auto _ : state) {
    in->Key('A', 0);
    in->Key('A', kKeyUp);
  }
}
BENCHMARK(BM_XTestKeyDownUp);

struct ModeFixture {
  ModeFixture() {
    s.screen_width = 1280;
    s.screen_height = 1024;
  }
  Session s;
  RecordingBackend rec;
  MouseModeState st;
};

void BM_MouseModeSample(benchmark::State& state) {
  ModeFixture f;
  int i = 0;
  for (auto _ : state) {
    f.s.acc_queue.value.push({i % 60 - 30, i % 140 - 70, 0});
    f.s.acc_delta_queue.value.push({});
    MouseMode(f.s, f.rec, f.st);
    if (++i % 4096 == 0) f.rec.Take();  // keeps the record from growing without end
  }
}
BENCHMARK(BM_MouseModeSample);

// A tick with nothing queued, as most 1 ms ticks are.
void BM_MouseModeIdle(benchmark::State& state) {
  ModeFixture f;
  for (auto _ : state) MouseMode(f.s, f.rec, f.st);
}
BENCHMARK(BM_MouseModeIdle);

}  // namespace

}  // namespace quorvex
