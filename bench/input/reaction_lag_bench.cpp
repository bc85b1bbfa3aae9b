// SPDX-License-Identifier: GPL-3.0-or-later
// Lag from a sample to its reactions, with 1, 10 and 100 axis rules and samples
// arriving at 100 a second. The engine runs on its own thread on the real
// clock, as in the program. Every fifth sample tilts the phone into the rules'
// range and the others out of it. The last rule, on the z axis, moves the
// pointer; the others, on x and y, turn the wheel (rules on one axis share
// their repeat timer, so the first of each fires). The timed reaction is the
// last rule's move, which comes after the whole pass: its repeat rate of 59 a
// second allows one per tilt. Printed: the median, 99th percentile and largest
// time from the push of a tilting sample to that move, and the engine thread's
// CPU time as a share of one core.
#include <pthread.h>
#include <sys/types.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "core/akcja.h"
#include "core/input_backend.h"
#include "core/vocabularies.h"
#include "input/reaction_engine.h"

namespace quorvex {

namespace {

using SteadyTime = std::chrono::steady_clock::time_point;

// Keeps the time of each pointer move.
struct TimingBackend final : InputBackend {
  explicit TimingBackend(size_t capacity) : times(capacity) {}
  std::vector<SteadyTime> times;
  std::atomic<size_t> count{0};
  void MoveBy(int, int) override {
    const size_t i = count.load(std::memory_order_relaxed);
    if (i < times.size()) times[i] = std::chrono::steady_clock::now();
    count.store(i + 1, std::memory_order_release);
  }
  void Key(uint8_t, uint32_t) override {}
  void Modifier(uint8_t, bool) override {}
  void Button(int, bool) override {}
  void Wheel(int) override {}
  void MoveTo(int, int) override {}
  void SetPointer(int, int) override {}
};

double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, size_t(p * double(v.size())))];
}

double ThreadCpuSeconds(pthread_t thread) {
  clockid_t id;
  timespec ts{};
  if (pthread_getcpuclockid(thread, &id) != 0 || clock_gettime(id, &ts) != 0) return 0;
  return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// Context switches of one thread of this process so far: its wake-ups.
long Switches(pid_t tid) {
  std::ifstream status("/proc/self/task/" + std::to_string(tid) + "/status");
  long total = 0;
  for (std::string line; std::getline(status, line);) {
    if (line.find("ctxt_switches:") != std::string::npos)
      total += std::stol(line.substr(line.find(':') + 1));
  }
  return total;
}

void Measure(int rule_count) {
  constexpr int kSamples = 500;  // 5 s at 100 a second
  constexpr int kTiltEvery = 5;
  constexpr auto kPeriod = std::chrono::milliseconds(10);
  constexpr int32_t kTilt = 300, kFlat = 2000;

  Session session;
  session.mode = 2;
  session.started = true;
  std::vector<Akcja> rules(static_cast<size_t>(rule_count));
  for (size_t i = 0; i < rules.size(); ++i) {
    Akcja& r = rules[i];
    const bool last = i + 1 == rules.size();
    r.action = int8_t(last ? 2 : i % 2);
    r.action_key = ActionCode(r.action);
    r.reaction = last ? kReactionMouseMoveBy : kReactionMouseWheel;
    r.acc_min = -1000;
    r.acc_max = 1000;
    r.acc_speed = 5;
    r.r_mouse_move_x = 120;
    session.actions.value.push_back(&r);
  }
  TimingBackend input(static_cast<size_t>(kSamples));
  SteadyClock clock;
  ReactionEngine engine(session, input, clock, [](const Akcja&) { return CommandStart{}; });
  std::atomic<pid_t> worker_tid{0};
  std::thread worker([&] {
    worker_tid = gettid();
    engine.Run();
  });
  while (worker_tid == 0) std::this_thread::yield();

  std::vector<SteadyTime> pushed;
  std::vector<size_t> events_before;
  auto next = std::chrono::steady_clock::now();
  const double cpu0 = ThreadCpuSeconds(worker.native_handle());
  const long switches0 = Switches(worker_tid);
  const auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < kSamples; ++i) {
    std::this_thread::sleep_until(next);
    next += kPeriod;
    const bool tilt = i % kTiltEvery == 0;
    if (tilt) {
      events_before.push_back(input.count.load(std::memory_order_acquire));
      pushed.push_back(std::chrono::steady_clock::now());
    }
    {
      Held samples(session.acc_queue);
      const int32_t v = tilt ? kTilt : kFlat;
      session.acc_queue.value.push({v, v, v});
      session.acc_delta_queue.value.push({});
    }
    session.reaction_wake.Signal();
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  const double cpu = ThreadCpuSeconds(worker.native_handle()) - cpu0;
  const long switches = Switches(worker_tid) - switches0;
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  session.stop_reaction = true;
  session.reaction_wake.Signal();
  worker.join();

  const size_t total = input.count.load();
  std::vector<double> lag;
  for (size_t k = 0; k < pushed.size(); ++k) {
    const size_t at = events_before[k];
    if (at >= total) break;
    lag.push_back(std::chrono::duration<double, std::micro>(input.times[at] - pushed[k]).count());
  }
  std::printf(
      "%3d rules: %zu moves for %zu tilts; lag median %7.1f us, p99 "
      "%7.1f us, max %7.1f us; "
      "engine CPU %.2f %% of a core, %.0f wake-ups a second\n",
      rule_count, total, pushed.size(), Percentile(lag, 0.5), Percentile(lag, 0.99),
      Percentile(lag, 1.0), 100 * cpu / wall, double(switches) / wall);
}

}  // namespace

}  // namespace quorvex

int main() {
  for (const int n : {1, 10, 100}) quorvex::Measure(n);
}
