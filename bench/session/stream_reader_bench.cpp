// Cost of one stream-reader tick for a sample line, and for an idle tick of a closed port.
#include <benchmark/benchmark.h>

#include <string>

#include "session/stream_reader.h"
#include "support/fake_port.h"
#include "support/silent_tone.h"

namespace quorvex {

namespace {

// A started session whose reader takes its bytes from a fake port.
struct Reading {
  FakePort port;
  ReceiveBuffer rx{port};
  Session session;
  SilentTone tone;
  StreamReader reader{session, rx, tone};

  explicit Reading(bool open = true) {
    port.open = open;
    session.connected = 1;
    session.started = true;
    session.mode = 2;  // no processor, so only the reader is measured
  }
  void Feed(const std::string& line) {
    rx.AppendReceived(reinterpret_cast<const uint8_t*>(line.data()), int(line.size()));
  }
};

void BM_SampleLine(benchmark::State& state) {
  Reading r;
  for (auto _ : state) {
    r.Feed("a -123 45 678\r\n");
    r.reader.Tick();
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
    r.reader.Tick();
    r.session.key_down_queue.value.pop();
  }
}
BENCHMARK(BM_KeyLine);

void BM_IdleTickClosedPort(benchmark::State& state) {
  Reading r(false);
  for (auto _ : state) r.reader.Tick();
}
BENCHMARK(BM_IdleTickClosedPort);

}  // namespace

}  // namespace quorvex
