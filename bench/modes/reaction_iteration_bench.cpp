// SPDX-License-Identifier: GPL-3.0-or-later
// Cost of one reaction-engine wake in a user mode with 1, 10 and 100 rules, a sample at every
// wake and a phone key going down and up every 50 wakes. Half the rules are axis rules
// turning the wheel, half are key rules hitting a key; input goes nowhere and time moves only
// with the engine's waits, so only the engine is measured.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/akcja.h"
#include "core/input_backend.h"
#include "core/vocabularies.h"
#include "input/reaction_engine.h"

namespace quorvex {

namespace {

// A wait returns at once, with the clock a millisecond on (or at the deadline, if sooner).
struct NoWaitClock final : Clock {
  int64_t now = 1'000'000'000;  // µs
  uint32_t Ticks() override { return uint32_t(now / 1000); }
  void Sleep(uint32_t ms) override { now += int64_t{ms} * 1000; }
  int64_t Micros() override { return now; }
  void WaitUntil(Wakeup& wake, int64_t deadline_us) override {
    wake.Take();
    now = std::min(now + 1000, std::max(now, deadline_us));
  }
};

std::vector<Akcja> MakeRules(int n) {
  std::vector<Akcja> rules(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    Akcja& r = rules[size_t(i)];
    if (i % 2 == 0) {
      r.action = int8_t(i % 6 / 2);  // AccX, AccY, AccZ
      r.reaction = kReactionMouseWheel;
      r.acc_min = -800 + i;
      r.acc_max = 800 - i;
      r.r_mouse_move_x = 120;
    } else {
      r.action = int8_t(kFirstKeyAction + i % 25);
      r.reaction = kReactionKeyDown;
      r.reaction_key = 'A' + i % 26;
      r.reaction_follow = 1;
    }
    r.action_key = ActionCode(r.action);
  }
  return rules;
}

void BM_ReactionIteration(benchmark::State& state) {
  Session session;
  session.mode = 2;
  session.started = true;
  NullInputBackend input;
  NoWaitClock clock;
  ReactionEngine engine(session, input, clock, [](const Akcja&) { return CommandStart{}; });
  std::vector<Akcja> rules = MakeRules(int(state.range(0)));
  for (Akcja& r : rules) session.actions.value.push_back(&r);
  uint32_t i = 0;
  for (auto _ : state) {
    session.acc_queue.value.push({int32_t(i % 400) - 200, 100, -50});
    session.acc_delta_queue.value.push({});
    if (i % 50 == 0) session.key_down_queue.value.push(50);
    if (i % 50 == 25) session.key_up_queue.value.push(50);
    engine.Iteration();
    ++i;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ReactionIteration)->Arg(1)->Arg(10)->Arg(100);

}  // namespace

}  // namespace quorvex
