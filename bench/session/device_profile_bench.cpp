// SPDX-License-Identifier: GPL-3.0-or-later
// The device profiles against the emulated micro:bit and the plain-stream device: the time from
// opening the port to a started, paused device (the search's step, then the profile's start),
// and the rate at which sample lines reach the stream reader once resumed. For the micro:bit
// both roads: chosen (as its USB id or a setting chooses it), and on a bare pty, where the
// phone's script fails first. The devices' paths come from QUORVEX_MICROBIT_LAUNCHER and
// QUORVEX_PLAIN_STREAM_DEVICE, which default to the ones in the source tree.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "core/clock.h"
#include "devices/device_profile.h"
#include "devices/stream_reader.h"
#include "serial/my_serial.h"
#include "support/emulated_microbit.h"
#include "support/plain_stream_device.h"
#include "support/silent_tone.h"

namespace quorvex {

namespace {

struct Link {
  Session session;
  SilentTone tone;
  MySerial serial{tone};
  Console console{session, serial};
  ConnectionManager connection{session, serial, console, tone};
  DeviceKind kind = DeviceKind::kPhone;

  // The search's step and the start, with the chooser's second try after a failed start.
  bool ConnectAndStart(const std::string& path, DeviceChoice choice) {
    const DeviceConnect connect =
        ConnectDevice(connection, path, ConnectionManager::kSearchProbeTimeout, choice);
    if (!connect.connected) return false;
    kind = connect.kind;
    ScriptStart start = StartDevice(kind, session, console);
    if (!start.started) {
      const DeviceDecision next = ChooseAfterFailure(kind, start.answer, choice, path);
      if (!next.kind) return false;
      kind = *next.kind;
      start = StartDevice(kind, session, console);
    }
    return start.started && session.paused.load();
  }
  void Close() {
    ProfileOf(kind).stop(session, console);
    connection.Disconnect();
    serial.Close();
  }
};

EmulatedMicrobit* StartedMicrobit() {
  setenv("QUORVEX_MICROBIT_LAUNCHER", QUORVEX_MICROBIT_LAUNCHER_DEFAULT, 0);
  auto* board = new EmulatedMicrobit;
  if (!board->Start()) {
    delete board;
    return nullptr;
  }
  return board;
}

PlainStreamDevice* StartedStream() {
  setenv("QUORVEX_PLAIN_STREAM_DEVICE", QUORVEX_PLAIN_STREAM_DEVICE_DEFAULT, 0);
  auto* device = new PlainStreamDevice;
  if (!device->Start()) {
    delete device;
    return nullptr;
  }
  return device;
}

void ConnectToPaused(benchmark::State& state, const std::string& path, DeviceChoice choice) {
  for (auto _ : state) {
    Link link;
    if (!link.ConnectAndStart(path, choice)) return state.SkipWithError("not started");
    state.PauseTiming();
    link.Close();
    SleepMs(200);
    state.ResumeTiming();
  }
}

// Resumes the started device and feeds the reader for a second each iteration, as the
// controller's wakes do.
void SampleRate(benchmark::State& state, Link& link) {
  link.session.mode = 2;  // the reader alone
  StreamReader reader{link.session, link.tone};
  ProfileOf(link.kind).toggle_pause(link.session, link.console, link.tone);
  const uint64_t before = reader.samples;
  for (auto _ : state) {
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
}

void BM_MicrobitChosenToPaused(benchmark::State& state) {
  EmulatedMicrobit* board = StartedMicrobit();
  if (board == nullptr) return state.SkipWithError("the emulated micro:bit did not start");
  ConnectToPaused(state, board->Link(), DeviceKind::kMicrobit);
  delete board;
}
BENCHMARK(BM_MicrobitChosenToPaused)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_MicrobitAfterThePhoneScriptToPaused(benchmark::State& state) {
  EmulatedMicrobit* board = StartedMicrobit();
  if (board == nullptr) return state.SkipWithError("the emulated micro:bit did not start");
  ConnectToPaused(state, board->Link(), std::nullopt);
  delete board;
}
BENCHMARK(BM_MicrobitAfterThePhoneScriptToPaused)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);

void BM_MicrobitSampleRate(benchmark::State& state) {
  EmulatedMicrobit* board = StartedMicrobit();
  if (board == nullptr) return state.SkipWithError("the emulated micro:bit did not start");
  Link link;
  if (!link.ConnectAndStart(board->Link(), DeviceKind::kMicrobit)) {
    delete board;
    return state.SkipWithError("not started");
  }
  SampleRate(state, link);
  link.Close();
  delete board;
}
BENCHMARK(BM_MicrobitSampleRate)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_StreamToPaused(benchmark::State& state) {
  PlainStreamDevice* device = StartedStream();
  if (device == nullptr) return state.SkipWithError("the plain-stream device did not start");
  ConnectToPaused(state, device->Link(), std::nullopt);
  delete device;
}
BENCHMARK(BM_StreamToPaused)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_StreamSampleRate(benchmark::State& state) {
  PlainStreamDevice* device = StartedStream();
  if (device == nullptr) return state.SkipWithError("the plain-stream device did not start");
  Link link;
  if (!link.ConnectAndStart(device->Link(), std::nullopt)) {
    delete device;
    return state.SkipWithError("not started");
  }
  SampleRate(state, link);
  link.Close();
  delete device;
}
BENCHMARK(BM_StreamSampleRate)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

}  // namespace quorvex
