// SPDX-License-Identifier: GPL-3.0-or-later
#include "input/reaction_engine.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "core/akcja.h"
#include "core/vocabularies.h"
#include "input/command_line.h"
#include "input/input_ops.h"

namespace quorvex {

namespace {

bool IsTableCode(int32_t code) {
  return code >= 0 && code < ReactionEngine::kCodes;
}

bool IsButton(int32_t button) {
  return button >= 0 && button <= 2;
}

// A double truncated toward zero, kept within the 32-bit range.
int32_t Trunc32(double v) {
  constexpr double lo = std::numeric_limits<int32_t>::min();
  constexpr double hi = std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(std::clamp(std::trunc(v), lo, hi));
}

int32_t Component(const XYZ& s, int8_t axis) {
  return axis == 0 ? s.x : axis == 1 ? s.y : s.z;
}

// Amounts of the wheel and pointer moves grow with the tilt; v × v wraps in 32 bits.
int32_t ScaleByTilt(int32_t amount, int32_t v) {
  const auto vv = static_cast<int32_t>(static_cast<uint32_t>(v) * static_cast<uint32_t>(v));
  const double k = vv * 0.00005 + 0.3;
  return Trunc32((std::pow(0.5, std::fabs(double(amount))) + k) * amount);
}

// Repeats per second of an axis rule: 1 + |v| × 100 / 512, scaled by 1.6 for each step of
// acc_speed away from 5, truncated and capped at 255.
double RepeatRate(int32_t acc_speed, int32_t v) {
  const double rate =
      std::pow(1.6, double(acc_speed) - 5) * (std::fabs(double(v)) * 0.001953125 * 100 + 1);
  return std::min(255.0, std::trunc(rate));
}

// A rule may repeat `rate` times a second when firing now would give a momentary rate
// 1000 / (elapsed + 0.1) of at most `rate`: when `elapsed` is at least 1000 / rate - 0.1 ms.
// Stated as that least interval, so that the deadline and the test agree.
double RepeatInterval(double rate) {
  return 1000.0 / rate - 0.1;
}
bool MayRepeat(double rate, double elapsed) {
  return rate > 0 && elapsed >= RepeatInterval(rate);
}

// A hold decision is due when 1000 / (elapsed + 0.001) would be at most 10 a second.
constexpr double kDecisionInterval = 100 - 0.001;
constexpr double kCycleMs = 300;
constexpr double kMicroMs = 0.001;  // "strictly after": the next microsecond

bool Inside(const Akcja& r, int32_t v) {
  return (r.acc_min < v && v < r.acc_max) || (r.acc_max < v && v < r.acc_min);
}

bool HoldsKey(const Akcja& r) {
  return r.key_held != 0 && r.reaction >= kReactionKey && r.reaction <= kReactionKeyUp;
}

}  // namespace

std::function<CommandStart(const Akcja&)> RuleCommandsOn(CommandRunner& runner) {
  return [&runner](const Akcja& r) { return runner.Start(&r, r.r_command_line); };
}

ReactionEngine::ReactionEngine(
    Session& session, InputBackend& input, Clock& clock,
    std::function<CommandStart(const Akcja&)> run_command,
    std::function<void(const std::string&, const std::string&)> command_failed)
    : session(session),
      input(input),
      clock(clock),
      run_command(std::move(run_command)),
      command_failed(std::move(command_failed)),
      last_mode(session.mode) {
  loop_clock = double(clock.Micros()) / 1000.0;
  held_keys.fill(-1);
}

void ReactionEngine::Run() {
  while (!session.stop_reaction) Iteration();
  ReleaseHeld();
}

void ReactionThread(Session& session, InputBackend& input, CommandRunner& commands) {
  SteadyClock clock;
  ReactionEngine engine(session, input, clock, RuleCommandsOn(commands));
  engine.Run();
}

void ReactionEngine::Iteration() {
  const int32_t mode = session.mode;
  if (mode != last_mode) {
    ReleaseHeld();
    command_retry_.clear();  // the rules it named are gone
    last_mode = mode;
  }
  if (mode < 2) {
    clock.WaitUntil(session.reaction_wake, kNoDeadline);
    return;
  }
  // Every pending key event is taken, in order.
  downs.clear();
  ups.clear();
  {
    Held keys(session.key_down_queue);
    for (auto& q = session.key_down_queue.value; !q.empty(); q.pop()) downs.push_back(q.front());
    for (auto& q = session.key_up_queue.value; !q.empty(); q.pop()) ups.push_back(q.front());
  }
  // Only the newest sample counts: older ones that waited would replay a tilt that is over.
  std::optional<XYZ> sample;
  if (Held samples(session.acc_queue, kSampleLockMs); samples) {
    auto& acc = session.acc_queue.value;
    auto& deltas = session.acc_delta_queue.value;
    if (!acc.empty()) sample = acc.back();
    while (!acc.empty()) acc.pop();
    while (!deltas.empty()) deltas.pop();
  }

  loop_clock = std::max(loop_clock, double(clock.Micros()) / 1000.0);

  int64_t deadline = kNoDeadline;
  {
    Held held(session.actions);
    const std::vector<Akcja*>& rules = session.actions.value;
    const bool live = session.started && !session.paused;
    // Down and up events pair up in arrival order, one pair a pass, as if each pair had come on
    // a wake of its own; the sample goes with the first pass.
    const size_t passes = std::max<size_t>(1, std::max(downs.size(), ups.size()));
    for (size_t i = 0; i < passes; ++i) {
      // A code outside the tables is no event: the phone never sends one.
      int32_t down = i < downs.size() ? downs[i] : 0;
      int32_t up = i < ups.size() ? ups[i] : 0;
      if (!IsTableCode(down)) down = 0;
      if (!IsTableCode(up)) up = 0;
      phone_key_down[size_t(down)] = 1;
      phone_key_down[size_t(up)] = 0;
      if (live) RulePass(rules, down, up, i == 0 ? sample : std::nullopt);
    }
    // Paused or not started, nothing is due until the state changes.
    if (live) deadline = NextDeadline(rules);
  }
  clock.WaitUntil(session.reaction_wake, deadline);
}

void ReactionEngine::RulePass(const std::vector<Akcja*>& rules, int32_t down, int32_t up,
                              const std::optional<XYZ>& sample) {
  for (Akcja* r : rules) {
    if (r->action < 0 || !IsTableCode(r->action_key)) continue;
    RunRule(*r, down, up, sample);
  }
}

void ReactionEngine::RunRule(Akcja& r, int32_t down, int32_t up, const std::optional<XYZ>& sample) {
  const size_t code = size_t(r.action_key);
  const auto key = static_cast<uint8_t>(r.reaction_key & 0xFF);
  int32_t mx = r.r_mouse_move_x;
  int32_t my = r.r_mouse_move_y;
  bool axis_trigger = false;

  if (r.action < kFirstKeyAction) {
    if (sample) {
      last_sample = *sample;
      last_sample_time = loop_clock;
    }
    const int32_t v = Component(last_sample, r.action);
    const bool current = last_sample_time && loop_clock - *last_sample_time <= kSampleCurrentMs;
    if (!Inside(r, v) || !current) {
      if (HoldsKey(r)) {
        KeyUp(key, r.reaction_shift);
        r.key_held = 0;
      }
      return;
    }
    r.repeat_rate = RepeatRate(r.acc_speed, v);
    mx = ScaleByTilt(mx, v);
    my = ScaleByTilt(my, v);
    axis_trigger = true;
    if (r.reaction == kReactionKey) {
      HoldCycle(r);
      return;
    }
  }

  // Code 0 is "no event" and never matches, even a rule whose file gave it action_key 0.
  const bool went_down = down != 0 && down == r.action_key;
  const bool went_up = up != 0 && up == r.action_key;
  if (r.reaction == kReactionMouse && IsButton(r.reaction_button)) {
    if (went_up) ButtonUp(r.reaction_button);
    if (went_down) ButtonDown(r.reaction_button);
  }

  const double elapsed = loop_clock - last_fired[code];
  const bool fires =
      (went_down && r.action_updown <= 0) ||
      (went_up && (r.action_updown == 1 || r.reaction == kReactionKey)) ||
      (r.reaction_follow && phone_key_down[code] == 1 && MayRepeat(r.reaction_tempo, elapsed)) ||
      (axis_trigger && MayRepeat(r.repeat_rate, elapsed));
  if (!fires) return;

  if (r.reaction == kReactionKey && phone_key_down[code] == 1) KeyDown(key, r.reaction_shift);
  if (went_up) {
    KeyUp(key, r.reaction_shift);
    KeyUp(key, r.reaction_shift);
    clock.Sleep(1);
    KeyUp(key, r.reaction_shift);
    KeyUp(key, r.reaction_shift);
  }
  Perform(r, mx, my);
  last_fired[code] = loop_clock;
}

// Holds the key for the first repeat_rate × 10 ms of each cycle of a little over 300 ms, with a
// decision (sent again each time) at most every 100 ms.
void ReactionEngine::HoldCycle(Akcja& r) {
  const auto key = static_cast<uint8_t>(r.reaction_key & 0xFF);
  if (loop_clock - r.last_update >= kDecisionInterval) {
    if (r.repeat_rate * 10 > loop_clock - r.cycle_start) {
      KeyDown(key, r.reaction_shift);
      r.key_held = 1.0;
    } else {
      KeyUp(key, r.reaction_shift);
      r.key_held = 0.0;
    }
    r.last_update = loop_clock;
  }
  if (loop_clock - r.cycle_start > kCycleMs) r.cycle_start = loop_clock;
}

void ReactionEngine::Perform(const Akcja& r, int32_t mx, int32_t my) {
  const auto key = static_cast<uint8_t>(r.reaction_key & 0xFF);
  const bool button = IsButton(r.reaction_button);
  switch (r.reaction) {
    case kReactionKeyHit:
      SendKeyHit(input, key, r.reaction_shift);
      break;
    case kReactionKeyDown:
      KeyDown(key, r.reaction_shift);
      break;
    case kReactionKeyUp:
      KeyUp(key, r.reaction_shift);
      break;
    case kReactionMousePress:
      if (button) SendMouseClick(input, r.reaction_button);
      break;
    case kReactionMouseDown:
      if (button) ButtonDown(r.reaction_button);
      break;
    case kReactionMouseUp:
      if (button) ButtonUp(r.reaction_button);
      break;
    case kReactionMouseWheel:
      SendMouseWheel(input, mx);
      break;
    case kReactionMouseMoveBy:
      SendMouseMove(input, mx, my);
      break;
    case kReactionMouseMoveTo: {
      const ScreenArea screen = ModeScreen(session, input);
      SendMouseMoveTo(input, mx, my, screen.width, screen.height);
      break;
    }
    case kReactionCommandLine:
      StartCommand(r);
      break;
    default:  // "Key" and "Mouse" follow the phone key above; other values perform nothing
      break;
  }
}

void ReactionEngine::StartCommand(const Akcja& r) {
  const int64_t now = clock.Micros();
  const auto retry = command_retry_.find(&r);
  if (retry != command_retry_.end() && now < retry->second.retry_us) return;
  // A rule's command is not started again while the one it started last still runs.
  if (!run_command) return;
  const CommandStart started = run_command(r);
  if (started.outcome != CommandStart::kFailed) {
    if (retry != command_retry_.end()) command_retry_.erase(retry);
    return;
  }
  if (retry == command_retry_.end()) {
    command_retry_[&r] = {now + kFirstCommandRetryUs, kFirstCommandRetryUs};
    if (command_failed) command_failed(r.r_command_line, started.reason);
    return;
  }
  CommandRetry& next = retry->second;
  next.wait_us = std::min(next.wait_us * 2, kLongestCommandRetryUs);
  next.retry_us = now + next.wait_us;
}

// The earliest time at which a rule pass without a new event would do something: the firing
// tests, the hold cycle and the release of a key whose axis stops being current are all decided
// by elapsed times, so each gives the moment its outcome changes.
int64_t ReactionEngine::NextDeadline(const std::vector<Akcja*>& rules) const {
  double due = std::numeric_limits<double>::infinity();
  const auto at = [&due](double t) { due = std::min(due, t); };
  for (const Akcja* r : rules) {
    if (r->action < 0 || !IsTableCode(r->action_key)) continue;
    const double fired = last_fired[size_t(r->action_key)];
    if (r->reaction_follow && phone_key_down[size_t(r->action_key)] == 1 && r->reaction_tempo > 0)
      at(fired + RepeatInterval(r->reaction_tempo));
    if (r->action >= kFirstKeyAction || !last_sample_time) continue;
    const double stale = *last_sample_time + kSampleCurrentMs + kMicroMs;
    if (!Inside(*r, Component(last_sample, r->action)) || loop_clock >= stale) continue;
    if (HoldsKey(*r)) at(stale);
    if (r->reaction == kReactionKey) {
      at(r->last_update + kDecisionInterval);
      at(r->cycle_start + kCycleMs + kMicroMs);
    } else if (r->repeat_rate > 0) {
      // A repeat due after the sample goes stale never comes: the rule is outside by then.
      if (const double t = fired + RepeatInterval(r->repeat_rate); t < stale) at(t);
    }
  }
  if (due == std::numeric_limits<double>::infinity()) return kNoDeadline;
  // Rounded up to the clock's microsecond and never in the past, so that a test that misses by
  // a rounding error is tried again a microsecond later rather than at once, again and again.
  const auto us = static_cast<int64_t>(std::ceil(due * 1000.0));
  return std::max(us, static_cast<int64_t>(std::ceil(loop_clock * 1000.0)) + 1);
}

void ReactionEngine::KeyDown(uint8_t key, uint8_t mods) {
  SendKeyDown(input, key, mods);
  held_keys[key] = mods;
}

void ReactionEngine::KeyUp(uint8_t key, uint8_t mods) {
  SendKeyUp(input, key, mods);
  held_keys[key] = -1;
}

void ReactionEngine::ButtonDown(int32_t button) {
  SendMouseDown(input, button);
  held_buttons[size_t(button)] = true;
}

void ReactionEngine::ButtonUp(int32_t button) {
  SendMouseUp(input, button);
  held_buttons[size_t(button)] = false;
}

// What the rules pressed and did not release, released with the modifiers it went down with.
void ReactionEngine::ReleaseHeld() {
  for (size_t key = 0; key < held_keys.size(); ++key) {
    if (held_keys[key] >= 0) KeyUp(uint8_t(key), uint8_t(held_keys[key]));
  }
  for (size_t button = 0; button < held_buttons.size(); ++button) {
    if (held_buttons[button]) ButtonUp(int32_t(button));
  }
}

}  // namespace quorvex
