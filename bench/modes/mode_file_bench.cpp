// SPDX-License-Identifier: GPL-3.0-or-later
// Writing and reading a mode of 100 rules, as the mode list does at every change of mode.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "modes/mode_file.h"

namespace quorvex {

namespace {

std::vector<Akcja> MakeRules() {
  std::vector<Akcja> rules(100);
  for (size_t i = 0; i < rules.size(); ++i) {
    rules[i].action = int8_t(i % 28);
    rules[i].reaction = int8_t(i % 12);
    rules[i].acc_min = -int32_t(i) * 7;
    rules[i].r_command_line = i % 12 == 11 ? "xdg-open \"some file\"" : "";
  }
  return rules;
}

void BM_ModeFileText(benchmark::State& state) {
  const std::vector<Akcja> rules = MakeRules();
  std::vector<const Akcja*> ptrs;
  for (const Akcja& r : rules) ptrs.push_back(&r);
  for (auto _ : state) benchmark::DoNotOptimize(ModeFileText(ptrs));
}
BENCHMARK(BM_ModeFileText);

void BM_ParseModeFile(benchmark::State& state) {
  const std::vector<Akcja> rules = MakeRules();
  std::vector<const Akcja*> ptrs;
  for (const Akcja& r : rules) ptrs.push_back(&r);
  const std::string text = ModeFileText(ptrs);
  for (auto _ : state) benchmark::DoNotOptimize(ParseModeFile(text));
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_ParseModeFile);

}  // namespace

}  // namespace quorvex
