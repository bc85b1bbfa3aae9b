// SPDX-License-Identifier: GPL-3.0-or-later
// The start's reading of conf.ini (its settings and what the window must tell of it) and the
// save at the end, on files of more and more keys in section "Main" up to the 1 MiB that is read
// at most: each should cost in proportion to the file, never to the keys times the file.
#include <benchmark/benchmark.h>

#include <fstream>
#include <string>

#include "modes/program_settings.h"
#include "modes/settings.h"
#include "support/temp_dir.h"

namespace quorvex {

namespace {

// A conf.ini of the program's own keys and `keys` more of a user's, about 16 bytes each.
std::string ConfText(int64_t keys) {
  std::string text = "[Main]\r\nsound=0\r\nmode=2\r\nports=/tmp/p*\r\n";
  for (int64_t i = 0; i < keys; ++i) text += "key" + std::to_string(i) + "=value\r\n";
  return text;
}

void BM_StartReading(benchmark::State& state) {
  TempDir dir;
  const std::string conf = dir.File("conf.ini");
  std::ofstream(conf, std::ios::binary) << ConfText(state.range(0));
  for (auto _ : state) {
    benchmark::DoNotOptimize(LoadProgramSettings(conf));
    benchmark::DoNotOptimize(ConfIniProblems(conf));
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_StartReading)->RangeMultiplier(4)->Range(1 << 8, 1 << 16)->Complexity();

void BM_SaveAtTheEnd(benchmark::State& state) {
  TempDir dir;
  const std::string conf = dir.File("conf.ini");
  std::ofstream(conf, std::ios::binary) << ConfText(state.range(0));
  ProgramSettings settings = LoadProgramSettings(conf);
  for (auto _ : state) {
    settings.main.mode ^= 1;  // a change, so that each save writes
    benchmark::DoNotOptimize(SaveProgramSettings(conf, settings));
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_SaveAtTheEnd)->RangeMultiplier(4)->Range(1 << 8, 1 << 16)->Complexity();

}  // namespace

}  // namespace quorvex
