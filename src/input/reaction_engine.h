// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The reaction engine performs the rules of the shown user mode on a worker thread of its own.
//
// How it works: the worker sleeps until a producer signals session.reaction_wake (new phone
// events or samples, a mode change, a stop) or until the next time at which a rule is due: the
// repeat of a held phone key at its `reaction_tempo`, the repeat of an axis rule at its
// `repeat_rate`, a decision or cycle start of an axis "Key" rule's hold cycle, or the moment an
// axis rule holding its key stops being current. At each wake it takes every pending phone key
// event and the newest sample (older samples are stale and dropped), reads the time in
// microseconds, and walks the rules under the lock of `actions`. A rule fires when its phone key
// goes down or up, while the key is held (at most `reaction_tempo` times a second), or while its
// axis lies inside its range (at most `repeat_rate` times a second); an axis rule with the "Key"
// reaction instead holds its key for a share of each 300 ms cycle. Outside the user modes the
// engine sleeps until it is signalled and leaves the queues to the mode processors.
//
// The keys and buttons that the rules press are remembered and released when the mode changes
// and when the worker stops.
//
// Per-key state sits in tables indexed by code: phone scan codes 1..255 and the axis codes
// 300..302. Events and rules with codes outside the tables are ignored.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/clock.h"
#include "core/input_backend.h"
#include "core/session.h"
#include "core/xyz.h"
#include "input/command_line.h"

namespace quorvex {

struct Akcja;

// Starts each rule's command on `runner`, one child at a time for each rule.
std::function<CommandStart(const Akcja&)> RuleCommandsOn(CommandRunner& runner);

struct ReactionEngine {
  static constexpr int kCodes = 310;
  static constexpr uint32_t kSampleLockMs = 50;
  static constexpr double kSampleCurrentMs = 50;

  // The first wait of a rule whose command could not be started; it doubles with each failure
  // up to the longest.
  static constexpr int64_t kFirstCommandRetryUs = 1'000'000;
  static constexpr int64_t kLongestCommandRetryUs = 60'000'000;

  ReactionEngine(Session& session, InputBackend& input, Clock& clock,
                 std::function<CommandStart(const Akcja&)> run_command,
                 std::function<void(const std::string& command, const std::string& reason)>
                     command_failed = {});

  Session& session;
  InputBackend& input;
  Clock& clock;
  // Starts a "CommandLine" reaction (RuleCommandsOn); empty: nothing is started.
  std::function<CommandStart(const Akcja&)> run_command;
  // Told once for each rule whose command cannot be started, until it starts again.
  std::function<void(const std::string& command, const std::string& reason)> command_failed;

  std::array<uint8_t, kCodes> phone_key_down{};  // 1 from a key's down event to its up event
  std::array<double, kCodes> last_fired{};       // loop_clock of the last firing, by action_key
  XYZ last_sample;
  std::optional<double> last_sample_time;  // loop_clock of last_sample; none: never
  double loop_clock = 0;                   // ms on the clock's scale: the time of this wake

  // One wake: takes the pending events, performs the rules, then sleeps until the next signal
  // or the next time a rule is due.
  void Iteration();
  // Iterations until session.stop_reaction is set (and session.reaction_wake signalled); then
  // releases what the rules hold.
  void Run();

 private:
  int32_t last_mode;
  std::array<int16_t, 256> held_keys;  // modifier set of each key the rules hold down; -1: up
  std::array<bool, 3> held_buttons{};
  std::vector<int32_t> downs, ups;  // the key events of this wake; kept to reuse their room
  // A rule whose command could not be started tries again only at retry_us: a program that is
  // missing must not be looked for at the rule's rate.
  struct CommandRetry {
    int64_t retry_us = 0;
    int64_t wait_us = 0;
  };
  std::unordered_map<const Akcja*, CommandRetry> command_retry_;

  void RulePass(const std::vector<Akcja*>& rules, int32_t down, int32_t up,
                const std::optional<XYZ>& sample);
  void RunRule(Akcja& r, int32_t down, int32_t up, const std::optional<XYZ>& sample);
  void HoldCycle(Akcja& r);
  void Perform(const Akcja& r, int32_t mx, int32_t my);
  void StartCommand(const Akcja& r);
  // Microseconds of the clock of the next time a rule is due; kNoDeadline: none.
  int64_t NextDeadline(const std::vector<Akcja*>& rules) const;

  void KeyDown(uint8_t key, uint8_t mods);
  void KeyUp(uint8_t key, uint8_t mods);
  void ButtonDown(int32_t button);
  void ButtonUp(int32_t button);
  void ReleaseHeld();
};

// The thread body: a fresh engine on the steady clock, its rules' commands started on `commands`,
// running until stop_reaction is set.
void ReactionThread(Session& session, InputBackend& input, CommandRunner& commands);

}  // namespace quorvex
