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

}  // namespace

ReactionEngine::ReactionEngine(Session& session, InputBackend& input, Clock& clock,
                               std::function<void(const std::string&)> run_command)
    : session(session),
      input(input),
      clock(clock),
      run_command(std::move(run_command)),
      second_start(clock.Ticks()),
      second_start_clock(second_start) {
  if (!this->run_command) this->run_command = [](const std::string& text) { RunCommandLine(text); };
  loop_clock = second_start_clock;
}

void ReactionEngine::Run() {
  while (!session.stop_reaction) Iteration();
}

void ReactionThread(Session& session, InputBackend& input) {
  SteadyClock clock;
  ReactionEngine engine(session, input, clock);
  engine.Run();
}

void ReactionEngine::Iteration() {
  if (session.mode < 2) {
    clock.Sleep(10);
    return;
  }
  int32_t down = 0, up = 0;
  {
    Held keys(session.key_down_queue);
    auto& downs = session.key_down_queue.value;
    auto& ups = session.key_up_queue.value;
    if (!downs.empty()) {
      down = downs.front();
      downs.pop();
    }
    if (!ups.empty()) {
      up = ups.front();
      ups.pop();
    }
  }
  // A code outside the tables is no event: the phone never sends one.
  if (!IsTableCode(down)) down = 0;
  if (!IsTableCode(up)) up = 0;

  std::optional<XYZ> sample;
  if (Held samples(session.acc_queue, kSampleLockMs); samples) {
    auto& acc = session.acc_queue.value;
    auto& deltas = session.acc_delta_queue.value;
    if (!acc.empty()) {
      sample = acc.front();
      acc.pop();
    }
    if (!deltas.empty()) deltas.pop();
  }

  phone_key_down[size_t(down)] = 1;
  phone_key_down[size_t(up)] = 0;

  UpdateLoopClock();

  {
    Held rules(session.actions);
    if (session.started && !session.paused) RulePass(down, up, sample);
  }

  const uint32_t now = clock.Ticks();
  const uint32_t elapsed = now - second_start;
  if (elapsed >= 1000) {
    loops_per_second = static_cast<uint32_t>(uint64_t(loop_count) * 1000 / elapsed);
    second_start = now;
    second_start_clock += elapsed;
    loop_count = 0;
  }
  ++loop_count;
  clock.Sleep(1);
}

// Within a counting second the clock steps by 1000 / loops_per_second per iteration, finer than
// the tick; without a count (the first second, or one after a second without user-mode
// iterations) it is the tick count. The estimate is kept within the millisecond that the tick
// count reports and never runs backwards: a rate counted over a second that was mostly spent in
// a built-in mode would otherwise run the clock many times too fast and then throw it back, and
// elapsed times seen by the repeat tests would turn negative.
void ReactionEngine::UpdateLoopClock() {
  const double now = second_start_clock + double(clock.Ticks() - second_start);
  double estimate = now;
  if (loops_per_second != 0) {
    estimate = second_start_clock + double(loop_count) * 1000.0 / double(loops_per_second);
    estimate = std::clamp(estimate, now, now + 1);
  }
  loop_clock = std::max(loop_clock, estimate);
}

void ReactionEngine::RulePass(int32_t down, int32_t up, const std::optional<XYZ>& sample) {
  for (Akcja* r : session.actions.value) {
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
    const bool inside = (r.acc_min < v && v < r.acc_max) || (r.acc_max < v && v < r.acc_min);
    const bool current = last_sample_time && loop_clock - *last_sample_time <= kSampleCurrentMs;
    if (!inside || !current) {
      if (r.key_held != 0 && r.reaction >= kReactionKey && r.reaction <= kReactionKeyUp) {
        SendKeyUp(input, key, r.reaction_shift);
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
    if (went_up) SendMouseUp(input, r.reaction_button);
    if (went_down) SendMouseDown(input, r.reaction_button);
  }

  const double momentary_rate = 1000.0 / (loop_clock - last_fired[code] + 0.1);
  const bool fires =
      (went_down && r.action_updown <= 0) ||
      (went_up && (r.action_updown == 1 || r.reaction == kReactionKey)) ||
      (r.reaction_follow && phone_key_down[code] == 1 && r.reaction_tempo >= momentary_rate) ||
      (axis_trigger && momentary_rate <= r.repeat_rate);
  if (!fires) return;

  if (r.reaction == kReactionKey && phone_key_down[code] == 1) {
    SendKeyDown(input, key, r.reaction_shift);
  }
  if (went_up) {
    SendKeyUp(input, key, r.reaction_shift);
    SendKeyUp(input, key, r.reaction_shift);
    clock.Sleep(1);
    SendKeyUp(input, key, r.reaction_shift);
    SendKeyUp(input, key, r.reaction_shift);
  }
  Perform(r, mx, my);
  last_fired[code] = loop_clock;
}

// Holds the key for the first repeat_rate × 10 ms of each cycle of a little over 300 ms, with a
// decision (sent again each time) at most every 100 ms.
void ReactionEngine::HoldCycle(Akcja& r) {
  const auto key = static_cast<uint8_t>(r.reaction_key & 0xFF);
  if (1000.0 / (loop_clock - r.last_update + 0.001) <= 10) {
    if (r.repeat_rate * 10 > loop_clock - r.cycle_start) {
      SendKeyDown(input, key, r.reaction_shift);
      r.key_held = 1.0;
    } else {
      SendKeyUp(input, key, r.reaction_shift);
      r.key_held = 0.0;
    }
    r.last_update = loop_clock;
  }
  if (loop_clock - r.cycle_start > 300) r.cycle_start = loop_clock;
}

void ReactionEngine::Perform(const Akcja& r, int32_t mx, int32_t my) {
  const auto key = static_cast<uint8_t>(r.reaction_key & 0xFF);
  const bool button = IsButton(r.reaction_button);
  switch (r.reaction) {
    case kReactionKeyHit:
      SendKeyHit(input, key, r.reaction_shift);
      break;
    case kReactionKeyDown:
      SendKeyDown(input, key, r.reaction_shift);
      break;
    case kReactionKeyUp:
      SendKeyUp(input, key, r.reaction_shift);
      break;
    case kReactionMousePress:
      if (button) SendMouseClick(input, r.reaction_button);
      break;
    case kReactionMouseDown:
      if (button) SendMouseDown(input, r.reaction_button);
      break;
    case kReactionMouseUp:
      if (button) SendMouseUp(input, r.reaction_button);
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
      run_command(r.r_command_line);
      break;
    default:  // "Key" and "Mouse" follow the phone key above; other values perform nothing
      break;
  }
}

}  // namespace quorvex
