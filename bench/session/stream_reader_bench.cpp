// Cost of one stream-reader tick for a sample line, and for an idle tick of a closed port.
#include <benchmark/benchmark.h>

#include <string>

#include "session/stream_reader.h"
#include "support/fake_port.h"

namespace {

struct NoTone final : TonePlayer {
  void Beep(unsigned, unsigned) override {}
};

void BM_SampleLine(benchmark::State& state) {
  FakePort port;
  ReceiveBuffer rx{port};
  Session session;
  session.connected = 1;
  session.started = true;
  session.mode = 2;  // no processor, so only the reader is measured
  NoTone tone;
  StreamReader reader{session, rx, tone};
  const std::string line = "a -123 45 678\r\n";
  for (auto _ : state) {
    rx.AppendReceived(reinterpret_cast<const uint8_t*>(line.data()), int(line.size()));
    reader.Tick();
    Held lock(session.acc_queue);
    session.acc_queue.value.pop();
    session.acc_delta_queue.value.pop();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SampleLine);

void BM_KeyLine(benchmark::State& state) {
  FakePort port;
  ReceiveBuffer rx{port};
  Session session;
  session.connected = 1;
  session.started = true;
  NoTone tone;
  StreamReader reader{session, rx, tone};
  const std::string line = "k1\r\n";
  for (auto _ : state) {
    rx.AppendReceived(reinterpret_cast<const uint8_t*>(line.data()), int(line.size()));
    reader.Tick();
    session.key_down_queue.value.pop();
  }
}
BENCHMARK(BM_KeyLine);

void BM_IdleTickClosedPort(benchmark::State& state) {
  FakePort port;
  port.open = false;
  ReceiveBuffer rx{port};
  Session session;
  session.connected = 1;
  session.started = true;
  NoTone tone;
  StreamReader reader{session, rx, tone};
  for (auto _ : state) reader.Tick();
}
BENCHMARK(BM_IdleTickClosedPort);

}  // namespace
