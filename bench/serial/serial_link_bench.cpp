// SPDX-License-Identifier: GPL-3.0-or-later
// The serial link under load, through its real receive thread on a pseudo-terminal: how many
// bytes a second reach ReadChar, and how long one byte takes from the far end's write to
// ReadChar's return. The phone's line carries at most 11520 bytes a second.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "serial/my_serial.h"
#include "support/pty_pair.h"
#include "support/silent_tone.h"

namespace quorvex {

namespace {

// The link on the pty with the phone's settings; a benchmark that cannot open it is skipped.
bool OpenPhoneLink(MySerial& serial, const PtyPair& pty, benchmark::State& state) {
  if (serial.OpenLink(pty.path, 115200, Parity::None, 8, StopBits::One, FlowControl::None)) {
    return true;
  }
  state.SkipWithError("cannot open the link");
  return false;
}

void BM_Throughput(benchmark::State& state) {
  PtyPair pty;
  SilentTone tone;
  MySerial serial(tone);
  if (!OpenPhoneLink(serial, pty, state)) return;
  const std::string block(static_cast<size_t>(state.range(0)), 'a');
  for (auto _ : state) {
    pty.Send(block);
    for (size_t i = 0; i < block.size(); ++i) {
      if (serial.rx.ReadChar(1000) < 0) {
        state.SkipWithError("bytes lost");
        return;
      }
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_Throughput)->Arg(64)->Arg(4096)->UseRealTime();

void BM_ByteLatency(benchmark::State& state) {
  PtyPair pty;
  SilentTone tone;
  MySerial serial(tone);
  if (!OpenPhoneLink(serial, pty, state)) return;
  std::vector<double> took_us;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    pty.Send("k", 1);
    if (serial.rx.ReadChar(1000) < 0) {
      state.SkipWithError("byte lost");
      return;
    }
    const std::chrono::duration<double, std::micro> took = std::chrono::steady_clock::now() - t0;
    took_us.push_back(took.count());
  }
  // The tail matters as much as the mean: the odd late byte is what a user would feel.
  std::sort(took_us.begin(), took_us.end());
  state.counters["p99_us"] = took_us[took_us.size() * 99 / 100];
  state.counters["worst_us"] = took_us.back();
}
BENCHMARK(BM_ByteLatency)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

}  // namespace quorvex
