// SPDX-License-Identifier: GPL-3.0-or-later
// The session against the emulated phone: the time from opening the port to a started, paused
// script (probe, "stop()", the script's upload and the barrier), and the rate at which sample
// lines reach the stream reader at a set phone rate. The phone's path comes from
// QUORVEX_PHONE_LAUNCHER, which defaults to the one in the source tree.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "core/clock.h"
#include "devices/connection_manager.h"
#include "devices/console.h"
#include "devices/stream_reader.h"
#include "serial/my_serial.h"
#include "support/emulated_phone.h"
#include "support/silent_tone.h"

namespace quorvex {

namespace {

struct Link {
  Session session;
  SilentTone tone;
  MySerial serial{tone};
  Console console{session, serial};
  ConnectionManager manager{session, serial, console, tone};

  bool ConnectAndStart(const std::string& path) {
    bool connected = false;
    for (int attempt = 0; attempt < 50 && !connected; ++attempt) {
      connected = manager.ConnectPort(path, 300);
    }
    if (!connected) return false;
    console.WaitForReply(">>> ");
    return console.StartPhoneScript().started;
  }
  void Close() {
    manager.Disconnect();
    serial.Close();
  }
};

EmulatedPhone* StartedPhone(double rate) {
  setenv("QUORVEX_PHONE_LAUNCHER", QUORVEX_PHONE_LAUNCHER_DEFAULT, 0);
  auto* phone = new EmulatedPhone;
  if (!phone->Start(rate)) {
    delete phone;
    return nullptr;
  }
  return phone;
}

void BM_ConnectToPaused(benchmark::State& state) {
  EmulatedPhone* phone = StartedPhone(50);
  if (phone == nullptr) return state.SkipWithError("the emulated phone did not start");
  for (auto _ : state) {
    Link link;
    if (!link.ConnectAndStart(phone->Link())) state.SkipWithError("no connection");
    state.PauseTiming();
    link.Close();
    state.ResumeTiming();
  }
  delete phone;
}
BENCHMARK(BM_ConnectToPaused)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_SampleRate(benchmark::State& state) {
  const double rate = static_cast<double>(state.range(0));
  EmulatedPhone* phone = StartedPhone(rate);
  if (phone == nullptr) return state.SkipWithError("the emulated phone did not start");
  Link link;
  if (!link.ConnectAndStart(phone->Link())) return state.SkipWithError("no connection");
  link.session.mode = 2;  // the reader alone
  StreamReader reader{link.session, link.tone};
  link.console.SendCommand("pause(1)");
  link.console.SendCommand(Console::kBarrier);
  // At the fastest rates the samples can break into the reply; the stream is what counts here.
  link.console.WaitForReply(Console::kBarrierReply);
  const uint64_t before = reader.samples;
  for (auto _ : state) {
    // The controller's wakes, at most one a millisecond: what arrived goes to the reader.
    const uint32_t start = TickCount();
    std::vector<uint8_t> bytes;
    while (TickCount() - start < 1000) {
      link.serial.Pull(1);
      link.serial.rx.TakeAll(bytes);
      reader.Feed(bytes.data(), bytes.size());
    }
  }
  state.counters["samples_per_s"] =
      benchmark::Counter(static_cast<double>(reader.samples - before), benchmark::Counter::kIsRate);
  link.Close();
  delete phone;
}
BENCHMARK(BM_SampleRate)
    ->Arg(50)
    ->Arg(200)
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

}  // namespace

}  // namespace quorvex
