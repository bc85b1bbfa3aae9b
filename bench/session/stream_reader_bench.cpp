// SPDX-License-Identifier: GPL-3.0-or-later
// Cost of reading a sample line and a key line, fed one at a time, and of a wake's chunk of
// many samples, most of them dropped for a consumer that does not keep up.
#include <benchmark/benchmark.h>

#include <string>

#include "devices/stream_reader.h"
#include "support/silent_tone.h"

namespace quorvex {

namespace {

// A started session whose reader is fed by the benchmark.
struct Reading {
  Session session;
  SilentTone tone;
  StreamReader reader{session, tone};

  Reading() {
    session.connected = 1;
    session.started = true;
    session.mode = 2;  // no processor, so only the reader is measured
  }
  void Feed(const std::string& bytes) {
    reader.Feed(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  }
};

void BM_SampleLine(benchmark::State& state) {
  Reading r;
  for (auto _ : state) {
    r.Feed("a -123 45 678\r\n");
    Held lock(r.session.acc_queue);
    r.session.acc_queue.value.pop();
    r.session.acc_delta_queue.value.pop();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SampleLine);

void BM_KeyLine(benchmark::State& state) {
  Reading r;
  for (auto _ : state) {
    r.Feed("k1\r\n");
    r.session.key_down_queue.value.pop();
  }
}
BENCHMARK(BM_KeyLine);

void BM_ChunkOfSamples(benchmark::State& state) {
  Reading r;
  std::string chunk;
  for (int64_t i = 0; i < state.range(0); ++i) chunk += "a -123 " + std::to_string(i) + " 678\r\n";
  for (auto _ : state) r.Feed(chunk);
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(chunk.size()));
}
BENCHMARK(BM_ChunkOfSamples)->Arg(1)->Arg(16)->Arg(256);

}  // namespace

}  // namespace quorvex
