#pragma once

// The reaction engine performs the rules of the shown user mode on a worker thread of its own.
//
// How it works: about once a millisecond an iteration takes at most one phone key-down event,
// one key-up event and one sample from the session's queues, estimates the time of the
// iteration finer than the tick count (`loop_clock`, interpolated from the iterations counted
// in the previous second), and walks the rules under the lock of `actions`. A rule fires when
// its phone key goes down or up, while the key is held (at most `reaction_tempo` times a
// second), or while its axis lies inside its range (at most `repeat_rate` times a second); an
// axis rule with the "Key" reaction instead holds its key for a share of each 300 ms cycle.
// Outside the user modes the engine idles and leaves the queues to the mode processors.
//
// Per-key state sits in tables indexed by code: phone scan codes 1..255 and the axis codes
// 300..302. Events and rules with codes outside the tables are ignored.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "core/clock.h"
#include "core/session.h"
#include "core/xyz.h"
#include "input/input_backend.h"

namespace quorvex {

struct Akcja;

struct ReactionEngine {
  static constexpr int kCodes = 310;
  static constexpr uint32_t kSampleLockMs = 50;
  static constexpr double kSampleCurrentMs = 50;

  ReactionEngine(Session& session, InputBackend& input, Clock& clock,
                 std::function<void(const std::string&)> run_command = {});

  Session& session;
  InputBackend& input;
  Clock& clock;
  std::function<void(const std::string&)> run_command;  // starts a "CommandLine" reaction

  std::array<uint8_t, kCodes> phone_key_down{};  // 1 from a key's down event to its up event
  std::array<double, kCodes> last_fired{};       // loop_clock of the last firing, by action_key
  XYZ last_sample;
  std::optional<double> last_sample_time;  // loop_clock of last_sample; none: never
  uint32_t second_start;                   // tick count at the start of the counting second
  uint32_t loop_count = 0;                 // user-mode iterations since second_start
  uint32_t loops_per_second = 0;           // iterations of the last completed counting second
  double loop_clock = 0;                   // ms: estimated time of this iteration

  // One pass of the loop, with its sleep through the clock.
  void Iteration();
  // Iterations until session.stop_reaction is set.
  void Run();

 private:
  double second_start_clock;  // second_start on the loop_clock scale, which never wraps

  void UpdateLoopClock();
  void RulePass(int32_t down, int32_t up, const std::optional<XYZ>& sample);
  void RunRule(Akcja& r, int32_t down, int32_t up, const std::optional<XYZ>& sample);
  void HoldCycle(Akcja& r);
  void Perform(const Akcja& r, int32_t mx, int32_t my);
};

// The thread body: a fresh engine on the steady clock, running until stop_reaction is set.
void ReactionThread(Session& session, InputBackend& input);

}  // namespace quorvex
