// SPDX-License-Identifier: GPL-3.0-or-later
#include "input/reaction_engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/akcja.h"
#include "core/vocabularies.h"
#include "input/command_line.h"
#include "input/input_ops.h"
#include "support/emulator.h"
#include "support/recording_backend.h"
#include "support/temp_dir.h"

namespace quorvex {

namespace {

constexpr uint8_t kA = 'A', kB = 'B';

// Time moves only when the engine sleeps or waits. A wait runs the events planned up to its
// deadline, in time order, and ends at the first that signals the engine's wake-up, at the
// deadline, or at `limit`, the end of the run, whichever comes first.
struct ManualClock final : Clock {
  int64_t now = 5'000'000'000;  // µs
  int64_t limit = kNoDeadline;
  std::multimap<int64_t, std::function<void()>> planned;
  int waits = 0;
  uint32_t Ticks() override { return uint32_t(now / 1000); }
  void Sleep(uint32_t ms) override { now += int64_t{ms} * 1000; }
  int64_t Micros() override { return now; }
  void WaitUntil(Wakeup& wake, int64_t deadline) override {
    ++waits;
    // What was planned for the time the engine was busy has happened meanwhile.
    while (!planned.empty() && planned.begin()->first <= now) {
      const auto event = std::move(planned.begin()->second);
      planned.erase(planned.begin());
      event();
    }
    while (!wake.Take()) {
      const int64_t end = std::min(deadline, limit);
      if (planned.empty() || planned.begin()->first > end) {
        ASSERT_NE(end, kNoDeadline) << "a wait that nothing ends";
        now = std::max(now, end);
        return;
      }
      now = std::max(now, planned.begin()->first);
      const auto event = std::move(planned.begin()->second);
      planned.erase(planned.begin());
      event();
    }
  }
};

// What an input operation sends, for comparing with what the engine sent.
std::vector<InputEvent> Sent(const std::function<void(InputBackend&)>& op) {
  RecordingBackend rec;
  op(rec);
  return rec.Take();
}

std::vector<InputEvent> Join(std::initializer_list<std::vector<InputEvent>> parts) {
  std::vector<InputEvent> all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

auto Hit(uint8_t vk, uint8_t mods = 0) {
  return Sent([=](InputBackend& in) { SendKeyHit(in, vk, mods); });
}
auto Down(uint8_t vk, uint8_t mods = 0) {
  return Sent([=](InputBackend& in) { SendKeyDown(in, vk, mods); });
}
auto Up(uint8_t vk, uint8_t mods = 0) {
  return Sent([=](InputBackend& in) { SendKeyUp(in, vk, mods); });
}
auto FourUps(uint8_t vk) {
  return Join({Up(vk), Up(vk), Up(vk), Up(vk)});
}

Akcja KeyRule(int action, int reaction, uint8_t vk = kA) {
  Akcja r;
  r.action = int8_t(action);
  r.action_key = ActionCode(action);
  r.reaction = int8_t(reaction);
  r.reaction_key = vk;
  return r;
}

constexpr int kAccX = 0, kKey1 = 3, kKey5 = 7;

Akcja AxisRule(int reaction, int32_t lo = -1000, int32_t hi = 1000, int32_t speed = 5) {
  Akcja r = KeyRule(kAccX, reaction);
  r.acc_min = lo;
  r.acc_max = hi;
  r.acc_speed = speed;
  return r;
}

// Events of one wake, and its time in ms after the start.
struct Step {
  double at;
  std::vector<InputEvent> events;
};

struct Harness {
  Session session;
  RecordingBackend rec;
  ManualClock clock;
  std::vector<std::string> commands;
  std::vector<std::unique_ptr<Akcja>> rules;
  ReactionEngine engine{session, rec, clock, [this](const Akcja& r) {
                          commands.push_back(r.r_command_line);
                          return CommandStart{};
                        }};
  int64_t start = clock.now;

  Harness() {
    session.mode = 2;
    session.started = true;
    session.screen_width = 1920;
    session.screen_height = 1080;
  }

  Akcja& Add(const Akcja& r) {
    rules.push_back(std::make_unique<Akcja>(r));
    session.actions.value.push_back(rules.back().get());
    return *rules.back();
  }
  // As the stream reader hands them over: pushed, then the engine woken.
  void KeyDown(int32_t code) {
    session.key_down_queue.value.push(code);
    session.reaction_wake.Signal();
  }
  void KeyUp(int32_t code) {
    session.key_up_queue.value.push(code);
    session.reaction_wake.Signal();
  }
  void Sample(int32_t x, int32_t y = 0, int32_t z = 0) {
    session.acc_queue.value.push({x, y, z});
    session.acc_delta_queue.value.push({});
    session.reaction_wake.Signal();
  }
  double Elapsed() const { return double(clock.now - start) / 1000.0; }

  // `event` at `at` ms after the start, while the engine waits.
  void At(double at, std::function<void()> event) {
    clock.planned.emplace(start + std::llround(at * 1000), std::move(event));
  }
  // A sample every `period` ms from `from` to before `until`.
  void Samples(double from, double until, double period, int32_t x) {
    for (double t = from; t < until; t += period) At(t, [this, x] { Sample(x); });
  }

  // Wakes until `until` ms have passed. Only the wakes that sent something are kept.
  std::vector<Step> RunUntil(double until) {
    clock.limit = start + std::llround(until * 1000);
    std::vector<Step> steps;
    while (Elapsed() < until) {
      const double at = Elapsed();
      engine.Iteration();
      auto events = rec.Take();
      if (!events.empty()) steps.push_back({at, std::move(events)});
    }
    return steps;
  }
  // The times of the steps to the nearest ms.
  static std::vector<long> Times(const std::vector<Step>& steps) {
    std::vector<long> t;
    for (const Step& s : steps) t.push_back(std::lround(s.at));
    return t;
  }
};

// Repeats come as soon as the rate allows: 1000 / rate - 0.1 ms apart, to the microsecond.
void ExpectRepeats(const std::vector<Step>& steps, double rate, const std::string& name) {
  const double interval = 1000.0 / rate - 0.1;
  for (size_t i = 1; i < steps.size(); ++i) {
    EXPECT_GE(steps[i].at - steps[i - 1].at, interval - 1e-9) << name << " " << i;
    EXPECT_LE(steps[i].at - steps[i - 1].at, interval + 0.0011) << name << " " << i;
  }
}

TEST(ReactionEngine, AxisRulesRepeatAtTheirRate) {
  const struct {
    int32_t speed, x;
    double rate;
  } cases[] = {
      {5, 0, 1}, {5, 512, 101}, {5, -512, 101}, {10, 512, 255},  // 1.6^5 × 101 = 1059, capped
      {1, 0, 0},                                                 // 0.15 truncated to 0
  };
  for (const auto& c : cases) {
    Harness h;
    Akcja& rule = h.Add(AxisRule(kReactionMouseWheel, -1000, 1000, c.speed));
    rule.r_mouse_move_x = 120;
    h.Samples(0, 2500, 10, c.x);
    const auto steps = h.RunUntil(2500);
    const std::string name = std::to_string(c.speed) + " " + std::to_string(c.x);
    EXPECT_EQ(rule.repeat_rate, c.rate) << name;
    if (c.rate == 0) {
      EXPECT_TRUE(steps.empty()) << name;
      continue;
    }
    ASSERT_FALSE(steps.empty()) << name;
    EXPECT_EQ(steps.front().at, 0) << name;
    ExpectRepeats(steps, c.rate, name);
    EXPECT_GT(steps.back().at + 1000.0 / c.rate, 2500) << name;  // none missed at the end
  }
}

TEST(ReactionEngine, BoundsAreStrictInEitherOrder) {
  const struct {
    int32_t lo, hi, x;
    bool inside;
  } cases[] = {
      {100, -100, 0, true},     {-100, 100, 0, true},  {100, -100, 100, false},
      {100, -100, -100, false}, {-100, 100, 99, true}, {-100, 100, -99, true},
      {-100, 100, 100, false},  {5, 5, 5, false},      {-100, 100, 1000, false},
  };
  for (const auto& c : cases) {
    Harness h;
    h.Add(AxisRule(kReactionMouseWheel, c.lo, c.hi)).r_mouse_move_x = 120;
    h.Sample(c.x);
    EXPECT_EQ(!h.RunUntil(1).empty(), c.inside) << c.lo << " " << c.hi << " " << c.x;
  }
}

TEST(ReactionEngine, AxisRulesNeedASampleOfTheLast50ms) {
  Harness h;
  h.Add(AxisRule(kReactionMouseWheel, -1000, 1000, 10)).r_mouse_move_x = 120;  // every 4 ms
  EXPECT_TRUE(h.RunUntil(200).empty());  // no sample yet: (0, 0, 0) is not current
  h.Sample(512);
  const auto steps = h.RunUntil(400);
  ASSERT_FALSE(steps.empty());
  EXPECT_EQ(steps.front().at, 200);
  ExpectRepeats(steps, 255, "");
  EXPECT_LE(steps.back().at, 250);  // up to 50 ms after the sample, and none missed
  EXPECT_GT(steps.back().at + 1000.0 / 255, 250);
}

TEST(ReactionEngine, RuleSeesTheAxisItNames) {
  Harness h;
  Akcja z = AxisRule(kReactionMouseWheel, 100, 200);
  z.action = 2;
  z.action_key = kAxisZCode;
  z.r_mouse_move_x = 120;
  h.Add(z);
  h.Sample(0, 0, 150);
  EXPECT_EQ(h.RunUntil(1).size(), 1u);
  h.Sample(150, 150, 0);
  EXPECT_TRUE(h.RunUntil(1000).empty());
}

TEST(ReactionEngine, HoldCycleOfAnAxisKeyRule) {
  // x = 98 gives a rate of 20: the key is held for the first 200 ms of each cycle that restarts
  // a little over 300 ms on, decided once every 100 ms. The first decision sees the cycle that
  // began at time 0 long ago, and releases.
  Harness h;
  Akcja& rule = h.Add(AxisRule(kReactionKey));
  h.Samples(0, 1000, 10, 98);
  const auto steps = h.RunUntil(1000);
  const auto up = Up(kA), down = Down(kA);
  const std::vector<Step> expected = {{0, up},     {100, down}, {200, up}, {300, up},
                                      {400, down}, {500, down}, {600, up}, {700, down},
                                      {800, down}, {900, up}};
  ASSERT_EQ(steps.size(), expected.size());
  for (size_t i = 0; i < steps.size(); ++i) {
    EXPECT_EQ(std::lround(steps[i].at), expected[i].at) << i;
    EXPECT_EQ(steps[i].events, expected[i].events) << i;
  }
  EXPECT_EQ(rule.key_held, 0.0);
}

TEST(ReactionEngine, HoldCycleExtremes) {
  const struct {
    int32_t speed, x;
    bool held;
  } cases[] = {{1, 0, false}, {10, 512, true}};
  for (const auto& c : cases) {
    Harness h;
    h.Add(AxisRule(kReactionKey, -1000, 1000, c.speed));
    h.Samples(0, 2000, 10, c.x);
    const auto steps = h.RunUntil(2000);
    ASSERT_EQ(steps.size(), 20u);
    EXPECT_EQ(steps[0].events, Up(kA));  // the first decision always releases
    for (size_t i = 1; i < steps.size(); ++i) {
      EXPECT_EQ(steps[i].events, c.held ? Down(kA) : Up(kA)) << i;
    }
  }
}

TEST(ReactionEngine, HeldKeyIsReleasedOnceWhenTheAxisLeavesOrSamplesStop) {
  const struct {
    const char* name;
    std::function<void(Harness&)> after;
  } cases[] = {
      {"samples stop", [](Harness&) {}},
      {"axis leaves", [](Harness& h) { h.Samples(h.Elapsed(), 1000, 10, -2000); }},
  };
  for (const auto& c : cases) {
    Harness h;
    Akcja& rule = h.Add(AxisRule(kReactionKey, -1000, 1000, 10));  // held throughout
    h.Samples(0, 150, 10, 512);
    h.RunUntil(150);
    ASSERT_EQ(rule.key_held, 1.0) << c.name;
    c.after(h);
    const auto steps = h.RunUntil(1000);
    ASSERT_EQ(steps.size(), 1u) << c.name;
    EXPECT_EQ(steps[0].events, Up(kA)) << c.name;
    EXPECT_EQ(rule.key_held, 0.0) << c.name;
  }
}

// A phone key rule pressed at 0 and released at `release`.
std::vector<Step> PressAndRelease(Harness& h, double release, double until = 1500) {
  h.KeyDown(49);
  auto steps = h.RunUntil(release);
  h.KeyUp(49);
  auto rest = h.RunUntil(until);
  steps.insert(steps.end(), rest.begin(), rest.end());
  return steps;
}

TEST(ReactionEngine, KeyRules) {
  const auto four_ups_then = [](std::vector<InputEvent> e) {
    return Join({FourUps(kA), std::move(e)});
  };
  const struct {
    const char* name;
    int updown, reaction;
    bool follow;
    std::vector<Step> expected;
  } cases[] = {
      {"Press KeyHit", 0, kReactionKeyHit, false, {{0, Hit(kA)}}},
      {"Down KeyHit", -1, kReactionKeyHit, false, {{0, Hit(kA)}}},
      {"Press KeyHit repeating",
       0,
       kReactionKeyHit,
       true,
       {{0, Hit(kA)}, {200, Hit(kA)}, {400, Hit(kA)}, {600, Hit(kA)}, {800, Hit(kA)}}},
      {"Up KeyHit", 1, kReactionKeyHit, false, {{900, four_ups_then(Hit(kA))}}},
      {"Up KeyHit repeating",
       1,
       kReactionKeyHit,
       true,
       {{0, Hit(kA)},
        {200, Hit(kA)},
        {400, Hit(kA)},
        {600, Hit(kA)},
        {800, Hit(kA)},
        {900, four_ups_then(Hit(kA))}}},
      {"Press Key", 0, kReactionKey, false, {{0, Down(kA)}, {900, FourUps(kA)}}},
      {"Press Key repeating",
       0,
       kReactionKey,
       true,
       {{0, Down(kA)},
        {200, Down(kA)},
        {400, Down(kA)},
        {600, Down(kA)},
        {800, Down(kA)},
        {900, FourUps(kA)}}},
      {"Press KeyDown", 0, kReactionKeyDown, false, {{0, Down(kA)}}},
      {"Up KeyUp", 1, kReactionKeyUp, false, {{900, four_ups_then(Up(kA))}}},
      {"Press Mouse",
       0,
       kReactionMouse,
       false,
       {{0, {ButtonEv(1, true)}}, {900, {ButtonEv(1, false)}}}},
      {"Press MouseDown", 0, kReactionMouseDown, false, {{0, {ButtonEv(1, true)}}}},
      {"Up MouseUp",
       1,
       kReactionMouseUp,
       false,
       {{900, Join({FourUps(kA), {ButtonEv(1, false)}})}}},
      {"Press MouseWheel", 0, kReactionMouseWheel, false, {{0, {WheelEv(-240)}}}},
      {"Press MouseMoveBy", 0, kReactionMouseMoveBy, false, {{0, {MoveByEv(-240, 7)}}}},
      {"Press MouseMoveTo", 0, kReactionMouseMoveTo, false, {{0, Sent([](InputBackend& in) {
                                                                SendMouseMoveTo(in, -240, 7, 1920,
                                                                                1080);
                                                              })}}},
      {"Press no reaction", 0, -1, false, {}},
  };
  for (const auto& c : cases) {
    Harness h;
    Akcja r = KeyRule(kKey1, c.reaction);
    r.action_updown = int8_t(c.updown);
    r.reaction_follow = c.follow;
    r.reaction_tempo = 5;  // at least 199.9 ms apart
    r.reaction_button = 1;
    r.r_mouse_move_x = -240;  // key rules use their amounts as they are
    r.r_mouse_move_y = 7;
    h.Add(r);
    const auto steps = PressAndRelease(h, 900);
    ASSERT_EQ(Harness::Times(steps), Harness::Times(c.expected)) << c.name;
    for (size_t i = 0; i < steps.size(); ++i) {
      EXPECT_EQ(steps[i].events, c.expected[i].events) << c.name << " step " << i;
    }
  }
}

TEST(ReactionEngine, ModifiersGoWithTheReactionKey) {
  Harness h;
  Akcja r = KeyRule(kKey1, kReactionKeyHit);
  r.reaction_shift = kModShift | kModCtrl;
  r.reaction_key = 0x1FF41;  // only the low byte is the key: 'A'
  h.Add(r);
  const auto steps = PressAndRelease(h, 10, 20);
  ASSERT_EQ(steps.size(), 1u);
  EXPECT_EQ(steps[0].events, Hit(kA, kModShift | kModCtrl));
}

TEST(ReactionEngine, ClickAndButtonsOutsideTheThree) {
  for (const int32_t button : {0, 2, 3, -1}) {
    Harness h;
    Akcja press = KeyRule(kKey1, kReactionMousePress);
    press.reaction_button = button;
    Akcja follow = KeyRule(kKey1, kReactionMouse);
    follow.reaction_button = button;
    h.Add(press);
    h.Add(follow);
    const auto steps = PressAndRelease(h, 100, 200);
    if (button > 2 || button < 0) {
      EXPECT_TRUE(steps.empty()) << button;  // the four releases come only with an up rule
      continue;
    }
    ASSERT_EQ(steps.size(), 2u) << button;
    EXPECT_EQ(steps[0].events, Join({Sent([&](InputBackend& in) { SendMouseClick(in, button); }),
                                     {ButtonEv(button, true)}}));
    EXPECT_EQ(steps[1].events, (std::vector<InputEvent>{ButtonEv(button, false)}));
  }
}

TEST(ReactionEngine, RulesOnOnePhoneKeyShareTheirRepeatTimer) {
  Harness h;
  for (const uint8_t vk : {kA, kB}) {
    Akcja r = KeyRule(kKey1, kReactionKeyHit, vk);
    r.reaction_follow = 1;
    r.reaction_tempo = 5;
    h.Add(r);
  }
  const auto steps = PressAndRelease(h, 500, 600);
  ASSERT_EQ(Harness::Times(steps), (std::vector<long>{0, 200, 400}));
  EXPECT_EQ(steps[0].events, Join({Hit(kA), Hit(kB)}));  // the down event fires both
  EXPECT_EQ(steps[1].events, Hit(kA));  // the repeat of the first resets the timer of both
  EXPECT_EQ(steps[2].events, Hit(kA));
}

TEST(ReactionEngine, AmountsGrowWithTheTilt) {
  const struct {
    int reaction;
    int32_t mx, my, x;
    InputEvent event;
  } cases[] = {
      {kReactionMouseWheel, 120, 0, 33, WheelEv(42)},
      {kReactionMouseWheel, 120, 0, -33, WheelEv(42)},
      {kReactionMouseWheel, -120, 0, 160, WheelEv(-189)},
      {kReactionMouseMoveBy, 1, 1, 50, MoveByEv(0, 0)},
      {kReactionMouseMoveBy, 1, -1, 100, MoveByEv(1, -1)},
      {kReactionMouseMoveBy, 0, 10, 0, MoveByEv(0, 3)},
      {kReactionMouseMoveTo, 100, 50, 110, MoveToEv(90 * 65535 / 1920, 45 * 65535 / 1080)},
  };
  for (const auto& c : cases) {
    Harness h;
    Akcja r = AxisRule(c.reaction);
    r.r_mouse_move_x = c.mx;
    r.r_mouse_move_y = c.my;
    h.Add(r);
    h.Sample(c.x);
    const auto steps = h.RunUntil(1);
    ASSERT_EQ(steps.size(), 1u) << c.x;
    EXPECT_EQ(steps[0].events, std::vector<InputEvent>{c.event}) << c.mx << " at " << c.x;
  }
}

TEST(ReactionEngine, CommandLines) {
  Harness h;
  Akcja r = KeyRule(kKey1, kReactionCommandLine);
  r.r_command_line = "make \"a b\"";
  h.Add(r);
  Akcja empty = KeyRule(kKey5, kReactionCommandLine);
  h.Add(empty);
  PressAndRelease(h, 10, 20);
  h.KeyDown(53);
  h.RunUntil(30);
  EXPECT_EQ(h.commands, (std::vector<std::string>{"make \"a b\"", ""}));
}

TEST(ReactionEngine, CommandLineStartsARealProcess) {
  TempDir dir;
  Session session;
  session.mode = 2;
  session.started = true;
  RecordingBackend rec;
  ManualClock clock;
  clock.limit = clock.now + 1'000'000;
  CommandRunner commands;
  ReactionEngine engine(session, rec, clock, RuleCommandsOn(commands));  // the real start
  Akcja r = KeyRule(kKey1, kReactionCommandLine);
  r.r_command_line = "touch '" + dir.File("made by rule") + "'";
  session.actions.value.push_back(&r);
  session.key_down_queue.value.push(49);
  session.reaction_wake.Signal();
  engine.Iteration();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!std::filesystem::exists(dir.File("made by rule")) &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_TRUE(std::filesystem::exists(dir.File("made by rule")));
}

TEST(ReactionEngine, ARuleRunsOneCommandAtATime) {
  // An axis rule at its top rate, 255 a second, for a second of samples: its command, which
  // outlives that second, is started once, and the rule on the other axis starts its own.
  Session session;
  session.mode = 2;
  session.started = true;
  RecordingBackend rec;
  ManualClock clock;
  CommandRunner commands;
  ReactionEngine engine(session, rec, clock, RuleCommandsOn(commands));  // the real start
  std::vector<Akcja> rules(2, AxisRule(kReactionCommandLine, -1000, 1000, 10));
  rules[1].action = 1;
  rules[1].action_key = kAxisYCode;
  for (Akcja& r : rules) {
    r.r_command_line = "sleep 2";
    session.actions.value.push_back(&r);
  }
  for (int64_t t = 0; t < 1000'000; t += 10'000) {
    clock.planned.emplace(clock.now + t, [&session] {
      session.acc_queue.value.push({512, 512, 0});
      session.reaction_wake.Signal();
    });
  }
  clock.limit = clock.now + 1000'000;
  while (clock.now < clock.limit) engine.Iteration();
  EXPECT_EQ(commands.Running(&rules[0]), 1u);
  EXPECT_EQ(commands.Running(&rules[1]), 1u);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (commands.Running() != 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(commands.Running(), 0u);
}

// An axis rule at its top rate for 20 s whose program is missing: it is told once, and the
// rule tries at growing intervals instead of at its rate; once the program is there, the rule
// starts it at its next try and runs at its rate again.
TEST(ReactionEngine, ACommandThatCannotStartIsToldOnceAndTriedAgainLater) {
  Session session;
  session.mode = 2;
  session.started = true;
  RecordingBackend rec;
  ManualClock clock;
  std::vector<int64_t> tries;  // ms after the start
  bool installed = false;
  std::vector<std::string> told;
  const int64_t start = clock.now;
  ReactionEngine engine(
      session, rec, clock,
      [&](const Akcja&) {
        tries.push_back((clock.now - start) / 1000);
        if (installed) return CommandStart{};
        return CommandStart{CommandStart::kFailed, "No such file or directory"};
      },
      [&](const std::string& command, const std::string& reason) {
        told.push_back(command + ": " + reason);
      });
  Akcja rule = AxisRule(kReactionCommandLine, -1000, 1000, 10);
  rule.r_command_line = "no-such-program --flag";
  session.actions.value.push_back(&rule);
  for (int64_t t = 0; t < 40'000'000; t += 10'000) {
    clock.planned.emplace(clock.now + t, [&session] {
      session.acc_queue.value.push({512, 512, 0});
      session.reaction_wake.Signal();
    });
  }
  clock.planned.emplace(clock.now + 20'000'000, [&installed] { installed = true; });
  clock.limit = clock.now + 20'000'000;
  while (clock.now < clock.limit) engine.Iteration();

  ASSERT_EQ(told, std::vector<std::string>{"no-such-program --flag: No such file or directory"});
  // 0, 1, 3, 7 and 15 s: each wait twice the last.
  ASSERT_EQ(tries.size(), 5u);
  for (size_t i = 1; i < tries.size(); ++i) {
    const int64_t wait = tries[i] - tries[i - 1];
    EXPECT_GE(wait, int64_t{1000} << (i - 1)) << i;
    EXPECT_LT(wait, (int64_t{1000} << (i - 1)) + 100) << i;
  }

  const size_t failed = tries.size();
  clock.limit = clock.now + 15'000'000;
  while (clock.now < clock.limit) engine.Iteration();
  // The try at 31 s starts it; from then on every firing of the rule starts one.
  ASSERT_GT(tries.size(), failed + 50);
  EXPECT_GE(tries[failed], 31'000 - 100);
  EXPECT_LT(tries[failed + 1] - tries[failed], 1000);
  EXPECT_EQ(told.size(), 1u);
}

TEST(ReactionEngine, ARealMissingProgramIsToldWithTheSystemsReason) {
  if (UnderEmulator()) GTEST_SKIP() << "QEMU's posix_spawn does not report a failed exec";
  Session session;
  session.mode = 2;
  session.started = true;
  RecordingBackend rec;
  ManualClock clock;
  clock.limit = clock.now + 3'000'000;
  std::vector<std::string> told;
  CommandRunner commands;
  ReactionEngine engine(session, rec, clock, RuleCommandsOn(commands),
                        [&](const std::string& command, const std::string& reason) {
                          told.push_back(command + ": " + reason);
                        });
  Akcja r = KeyRule(kKey1, kReactionCommandLine);
  r.r_command_line = "/no/such/program-quorvex";
  session.actions.value.push_back(&r);
  for (int i = 0; i < 5; ++i) {
    session.key_down_queue.value.push(49);
    session.key_up_queue.value.push(49);
    session.reaction_wake.Signal();
    engine.Iteration();
  }
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0], "/no/such/program-quorvex: No such file or directory");
}

TEST(ReactionEngine, EventsAreDroppedWhilePausedOrNotStarted) {
  for (const bool paused : {true, false}) {
    Harness h;
    h.session.paused = paused;  // or else not started
    h.session.started = paused;
    h.Add(KeyRule(kKey1, kReactionKeyHit));
    h.Add(AxisRule(kReactionMouseWheel)).r_mouse_move_x = 120;
    h.KeyDown(49);
    h.Sample(10);
    EXPECT_TRUE(h.RunUntil(5).empty());
    EXPECT_TRUE(h.session.key_down_queue.value.empty());
    EXPECT_TRUE(h.session.acc_queue.value.empty());
    EXPECT_TRUE(h.session.acc_delta_queue.value.empty());
    EXPECT_EQ(h.engine.phone_key_down[49], 1);  // the key state still follows the phone
    h.session.paused = false;
    h.session.started = true;
    EXPECT_TRUE(h.RunUntil(100).empty());  // the lost events do not come back
  }
}

TEST(ReactionEngine, BuiltInModesLeaveTheQueuesAlone) {
  Harness h;
  // The stream reader wakes the engine only in a user mode; unwoken, it sleeps throughout.
  h.session.mode = 1;
  h.Add(KeyRule(kKey1, kReactionKeyHit));
  h.session.key_down_queue.value.push(49);
  h.session.acc_queue.value.push({10, 0, 0});
  h.RunUntil(10'000);
  EXPECT_EQ(h.clock.waits, 1);
  EXPECT_EQ(h.session.key_down_queue.value.size(), 1u);
  EXPECT_EQ(h.session.acc_queue.value.size(), 1u);
  EXPECT_TRUE(h.rec.Take().empty());
}

TEST(ReactionEngine, CodesOutsideTheTablesAreIgnored) {
  Harness h;
  Akcja bad = KeyRule(kKey1, kReactionKeyHit);
  bad.action_key = 400;
  h.Add(bad);
  bad.action_key = -5;
  h.Add(bad);
  Akcja none = KeyRule(kKey1, kReactionMouse);
  none.action_key = 0;  // from a damaged file: never matches "no event"
  h.Add(none);
  h.Add(KeyRule(kKey1, kReactionKeyHit, kB));
  for (const int32_t code : {400, 310, -1, 1 << 30, 49}) h.KeyDown(code);
  for (const int32_t code : {5000, -7}) h.KeyUp(code);
  // All pending events are taken at one wake and met in order.
  const auto steps = h.RunUntil(20);
  ASSERT_EQ(steps.size(), 1u);
  EXPECT_EQ(steps[0].at, 0);
  EXPECT_EQ(steps[0].events, Hit(kB));
}

TEST(ReactionEngine, SampleLockIsWaitedFor50msAtMost) {
  Harness h;
  h.Add(AxisRule(kReactionMouseWheel)).r_mouse_move_x = 120;
  h.Sample(10);
  ASSERT_TRUE(h.session.acc_queue.Lock(0));
  const auto t0 = std::chrono::steady_clock::now();
  EXPECT_TRUE(h.RunUntil(1).empty());
  EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(40));
  EXPECT_EQ(h.session.acc_queue.value.size(), 1u);  // untouched
  h.session.acc_queue.Unlock();
  EXPECT_EQ(h.RunUntil(2).size(), 1u);
}

// Waits of a 1 s run: one a signal or deadline, and the last, which the end of the run ends. An
// event pushed before the run is taken at the first wake, and its signal ends the first wait.
TEST(ReactionEngine, WakesOnlyForEventsAndDeadlines) {
  const struct {
    const char* name;
    int max_waits;
    std::function<void(Harness&)> setup;
  } cases[] = {
      // Down at 0, repeats at 199.9 ms steps up to 999.5.
      {"held key repeating", 1 + 5 + 1,
       [](Harness& h) {
         Akcja r = KeyRule(kKey1, kReactionKeyHit);
         r.reaction_follow = 1;
         r.reaction_tempo = 5;
         h.Add(r);
         h.KeyDown(49);
       }},
      // One wake a sample and one for the repeat at 999.9 ms (once a second at x = 0).
      {"axis rule at 100 samples a second", 100 + 1 + 1,
       [](Harness& h) {
         h.Add(AxisRule(kReactionMouseWheel)).r_mouse_move_x = 120;
         h.Samples(0, 1000, 10, 0);
       }},
      {"paused", 2,
       [](Harness& h) {
         h.session.paused = true;
         h.Add(AxisRule(kReactionMouseWheel)).r_mouse_move_x = 120;
         h.Sample(512);
       }},
      {"no rules", 2, [](Harness& h) { h.Sample(512); }},
  };
  for (const auto& c : cases) {
    Harness h;
    c.setup(h);
    h.RunUntil(1000);
    EXPECT_LE(h.clock.waits, c.max_waits) << c.name;
  }
}

TEST(ReactionEngine, WakesBetweenDeadlinesChangeNothing) {
  // The same rules and events, once with only the wakes they need and once woken every 0.3 ms
  // as well: what is sent, and when, is the same.
  const auto run = [](bool extra_wakes) {
    Harness h;
    h.Add(AxisRule(kReactionMouseWheel)).r_mouse_move_x = 120;  // x: a repeat every 9.8 ms
    Akcja hold = AxisRule(kReactionKey, -1000, 1000, 5);        // y: the hold cycle
    hold.action = 1;
    hold.action_key = kAxisYCode;
    hold.reaction_key = kB;
    h.Add(hold);
    Akcja key = KeyRule(kKey1, kReactionKeyHit);
    key.reaction_follow = 1;
    key.reaction_tempo = 7;
    h.Add(key);
    for (double t = 0; t < 700; t += 10) h.At(t, [&h] { h.Sample(512, 98); });
    h.At(100, [&h] { h.KeyDown(49); });
    h.At(800, [&h] { h.KeyUp(49); });
    if (extra_wakes) {
      for (double t = 0.3; t < 1200; t += 0.3) h.At(t, [&h] { h.session.reaction_wake.Signal(); });
    }
    return h.RunUntil(1200);
  };
  const auto plain = run(false), woken = run(true);
  ASSERT_EQ(plain.size(), woken.size());
  for (size_t i = 0; i < plain.size(); ++i) {
    EXPECT_EQ(plain[i].at, woken[i].at) << i;
    EXPECT_EQ(plain[i].events, woken[i].events) << i;
  }
}

TEST(ReactionEngine, TakesEveryKeyEventAndTheNewestSample) {
  Harness h;
  h.Add(AxisRule(kReactionMouseWheel)).r_mouse_move_x = 120;
  h.Add(KeyRule(kKey1, kReactionKeyHit));
  for (const int32_t x : {33, -33, 160}) h.Sample(x);
  for (int i = 0; i < 2; ++i) {
    h.KeyDown(49);
    h.KeyUp(49);
  }
  const auto steps = h.RunUntil(1);
  ASSERT_EQ(steps.size(), 1u);
  EXPECT_EQ(steps[0].events,
            Join({{WheelEv(189)},
                  FourUps(kA),
                  Hit(kA),
                  FourUps(kA),
                  Hit(kA)}));  // 160 turns by 189; each pair of events as if on a wake of its own
  EXPECT_TRUE(h.session.acc_queue.value.empty());
  EXPECT_TRUE(h.session.acc_delta_queue.value.empty());
  EXPECT_TRUE(h.session.key_down_queue.value.empty());
  EXPECT_TRUE(h.session.key_up_queue.value.empty());
}

// Records button presses with the time of the clock, and lets each click take its 20 ms there.
struct SlowClicks final : InputBackend {
  explicit SlowClicks(ManualClock& clock) : clock(clock) {}
  ManualClock& clock;
  std::vector<int64_t> presses;
  void Button(int, bool down) override {
    if (!down) return;
    presses.push_back(clock.now);
    clock.now += 20'000;
  }
  void Key(uint8_t, uint32_t) override {}
  void Modifier(uint8_t, bool) override {}
  void MoveBy(int, int) override {}
  void MoveTo(int, int) override {}
  void Wheel(int) override {}
  void SetPointer(int, int) override {}
};

TEST(ReactionEngine, ClicksSlowerThanTheSamplesLeaveNoBacklog) {
  // Two axis rules click on every pass, 40 ms of clicks, while samples come every 25 ms (40 a
  // second). The tilt ends at 1 s; the clicks end within one sample period of it.
  Session session;
  session.mode = 2;
  session.started = true;
  ManualClock clock;
  SlowClicks input(clock);
  ReactionEngine engine(session, input, clock, [](const Akcja&) { return CommandStart{}; });
  std::vector<Akcja> rules(2, AxisRule(kReactionMousePress, -1000, 1000, 10));
  rules[1].action = 1;
  rules[1].action_key = kAxisYCode;
  for (Akcja& r : rules) session.actions.value.push_back(&r);
  const int64_t start = clock.now;
  size_t most_waiting = 0;
  for (int64_t t = 0; t < 1500'000; t += 25'000) {
    const int32_t v = t < 1000'000 ? 300 : 2000;
    clock.planned.emplace(start + t, [&session, &most_waiting, v] {
      session.acc_queue.value.push({v, v, 0});
      session.acc_delta_queue.value.push({});
      most_waiting = std::max(most_waiting, session.acc_queue.value.size());
      session.reaction_wake.Signal();
    });
  }
  clock.limit = start + 1500'000;
  while (clock.now < clock.limit) engine.Iteration();
  ASSERT_GT(input.presses.size(), 20u);
  EXPECT_LT(input.presses.back() - start, 1000'000 + 25'000);
  EXPECT_LE(most_waiting, 2u);  // the engine took the queue at each wake
  EXPECT_TRUE(session.acc_queue.value.empty());
}

TEST(ReactionEngine, ReleasesWhatItsRulesHoldWhenTheModeChanges) {
  const auto shifted_a = [] { return Up(kA, kModShift); };
  const struct {
    const char* name;
    int reaction;
    bool axis;
    std::function<std::vector<InputEvent>()> released;
  } cases[] = {
      {"Key", kReactionKey, false, shifted_a},
      {"KeyDown", kReactionKeyDown, false, shifted_a},
      {"Mouse", kReactionMouse, false, [] { return std::vector<InputEvent>{ButtonEv(1, false)}; }},
      {"MouseDown", kReactionMouseDown, false,
       [] { return std::vector<InputEvent>{ButtonEv(1, false)}; }},
      {"axis Key", kReactionKey, true, shifted_a},
  };
  for (const int32_t next_mode : {0, 3}) {
    for (const auto& c : cases) {
      Harness h;
      Akcja r = c.axis ? AxisRule(c.reaction, -1000, 1000, 10) : KeyRule(kKey1, c.reaction);
      r.reaction_shift = kModShift;
      r.reaction_button = 1;
      h.Add(r);
      if (c.axis) {
        h.Samples(0, 1000, 10, 512);
      } else {
        h.KeyDown(49);
      }
      h.RunUntil(150);
      h.rec.Take();
      h.session.mode = next_mode;
      h.session.reaction_wake.Signal();
      const auto steps = h.RunUntil(151);
      ASSERT_EQ(steps.size(), 1u) << c.name << " to mode " << next_mode;
      EXPECT_EQ(steps[0].events, c.released()) << c.name << " to mode " << next_mode;
    }
  }
}

TEST(ReactionEngine, RunsOnItsThreadUntilStopped) {
  Session session;
  session.mode = 2;
  session.started = true;
  RecordingBackend rec;
  Akcja r = KeyRule(kKey1, kReactionKeyDown);
  {
    Held rules(session.actions);
    session.actions.value.push_back(&r);
  }
  CommandRunner commands;
  std::thread worker([&] { ReactionThread(session, rec, commands); });
  {
    Held keys(session.key_down_queue);
    session.key_down_queue.value.push(49);
  }
  session.reaction_wake.Signal();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (rec.Events().empty() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  {
    Held rules(session.actions);
    r.reaction_key = kB;  // the window edits rules only under the lock
  }
  session.stop_reaction = true;
  session.reaction_wake.Signal();
  worker.join();
  EXPECT_EQ(rec.Events(), Join({Down(kA), Up(kA)}));  // what the rule pressed is let go
}

}  // namespace

}  // namespace quorvex
