// SPDX-License-Identifier: GPL-3.0-or-later
// The port search's view of the ports on this machine: the survey (the glob of the device names,
// /proc/locks and a stat of each port), which runs on every search round, and the scan of every
// process's descriptors in /proc, which runs before a probe.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "serial/list_ports.h"
#include "support/pty_pair.h"

namespace quorvex {

namespace {

int ProcessCount() {
  int count = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    count += name.find_first_not_of("0123456789") == std::string::npos;
  }
  return count;
}

// The survey with `range(0)` ptys named in the "ports" key.
void BM_SurveyPorts(benchmark::State& state) {
  std::vector<std::unique_ptr<PtyPair>> ptys;
  std::vector<std::string> patterns;
  for (int i = 0; i < state.range(0); ++i) {
    ptys.push_back(std::make_unique<PtyPair>());
    patterns.push_back(ptys.back()->path);
  }
  size_t listed = 0;
  for (auto _ : state) listed = SurveyPorts(patterns).size();
  state.counters["ports"] = static_cast<double>(listed);
}
BENCHMARK(BM_SurveyPorts)->Arg(0)->Arg(1)->Arg(8)->Unit(benchmark::kMicrosecond);

// The scan of the processes for `range(0)` free ports.
void BM_MarkHeldPorts(benchmark::State& state) {
  std::vector<std::unique_ptr<PtyPair>> ptys;
  std::vector<std::string> patterns;
  for (int i = 0; i < state.range(0); ++i) {
    ptys.push_back(std::make_unique<PtyPair>());
    patterns.push_back(ptys.back()->path);
  }
  const std::vector<PortInfo> surveyed = SurveyPorts(patterns);
  for (auto _ : state) {
    std::vector<PortInfo> ports = surveyed;
    MarkHeldPorts(ports);
    benchmark::DoNotOptimize(ports);
  }
  state.counters["processes"] = static_cast<double>(ProcessCount());
}
BENCHMARK(BM_MarkHeldPorts)->Arg(1)->Arg(8)->Unit(benchmark::kMicrosecond);

}  // namespace

}  // namespace quorvex
