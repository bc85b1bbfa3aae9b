#include "input/reaction_engine.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/akcja.h"
#include "core/vocabularies.h"
#include "input/input_ops.h"
#include "support/recording_backend.h"
#include "support/temp_dir.h"

namespace quorvex {

namespace {

constexpr uint8_t kA = 'A', kB = 'B';

// Time moves only when the engine sleeps.
struct ManualClock final : Clock {
  uint32_t now = 5'000'000;
  uint32_t Ticks() override { return now; }
  void Sleep(uint32_t ms) override { now += ms; }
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

// Events of one iteration, and the time at which it began, relative to the start.
struct Step {
  uint32_t at;
  std::vector<InputEvent> events;
};

struct Harness {
  Session session;
  RecordingBackend rec;
  ManualClock clock;
  std::vector<std::string> commands;
  std::vector<std::unique_ptr<Akcja>> rules;
  ReactionEngine engine{session, rec, clock,
                        [this](const std::string& text) { commands.push_back(text); }};
  uint32_t start = clock.now;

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
  void KeyDown(int32_t code) { session.key_down_queue.value.push(code); }
  void KeyUp(int32_t code) { session.key_up_queue.value.push(code); }
  void Sample(int32_t x, int32_t y = 0, int32_t z = 0) {
    session.acc_queue.value.push({x, y, z});
    session.acc_delta_queue.value.push({});
  }
  uint32_t Elapsed() const { return clock.now - start; }

  // Iterations until `until` ms have passed; `each` runs before every iteration. Only the
  // iterations that sent something are kept.
  std::vector<Step> RunUntil(uint32_t until, const std::function<void()>& each = {}) {
    std::vector<Step> steps;
    while (Elapsed() < until) {
      if (each) each();
      const uint32_t at = Elapsed();
      engine.Iteration();
      auto events = rec.Take();
      if (!events.empty()) steps.push_back({at, std::move(events)});
    }
    return steps;
  }
  // The times of the steps.
  static std::vector<uint32_t> Times(const std::vector<Step>& steps) {
    std::vector<uint32_t> t;
    for (const Step& s : steps) t.push_back(s.at);
    return t;
  }
};

std::vector<uint32_t> Every(uint32_t from, uint32_t step, uint32_t until) {
  std::vector<uint32_t> t;
  for (uint32_t v = from; v < until; v += step) t.push_back(v);
  return t;
}

TEST(ReactionEngine, AxisRulesRepeatAtTheirRate) {
  const struct {
    int32_t speed, x;
    double rate;
    uint32_t interval;  // ms between firings; 0: never fires
  } cases[] = {
      {5, 0, 1, 1000},    {5, 512, 101, 10},
      {5, -512, 101, 10}, {10, 512, 255, 4},  // 1.6^5 × 101 = 1059, capped
      {1, 0, 0, 0},                           // 0.15 truncated to 0
  };
  for (const auto& c : cases) {
    Harness h;
    Akcja& rule = h.Add(AxisRule(kReactionMouseWheel, -1000, 1000, c.speed));
    rule.r_mouse_move_x = 120;
    const auto steps = h.RunUntil(2500, [&] { h.Sample(c.x); });
    EXPECT_EQ(rule.repeat_rate, c.rate) << c.speed << " " << c.x;
    EXPECT_EQ(Harness::Times(steps), c.interval ? Every(0, c.interval, 2500) : Every(0, 1, 0))
        << c.speed << " " << c.x;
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
  EXPECT_EQ(Harness::Times(steps), Every(200, 4, 251));  // up to 48 ms after the sample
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
  const auto steps = h.RunUntil(1000, [&] { h.Sample(98); });
  const auto up = Up(kA), down = Down(kA);
  const std::vector<Step> expected = {{0, up},     {100, down}, {200, up}, {300, up},
                                      {400, down}, {500, down}, {600, up}, {700, down},
                                      {800, down}, {900, up}};
  ASSERT_EQ(steps.size(), expected.size());
  for (size_t i = 0; i < steps.size(); ++i) {
    EXPECT_EQ(steps[i].at, expected[i].at) << i;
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
    const auto steps = h.RunUntil(2000, [&] { h.Sample(c.x); });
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
      {"axis leaves", [](Harness& h) { h.Sample(-2000); }},
  };
  for (const auto& c : cases) {
    Harness h;
    Akcja& rule = h.Add(AxisRule(kReactionKey, -1000, 1000, 10));  // held throughout
    h.RunUntil(150, [&] { h.Sample(512); });
    ASSERT_EQ(rule.key_held, 1.0) << c.name;
    const auto steps = h.RunUntil(1000, [&] { c.after(h); });
    ASSERT_EQ(steps.size(), 1u) << c.name;
    EXPECT_EQ(steps[0].events, Up(kA)) << c.name;
    EXPECT_EQ(rule.key_held, 0.0) << c.name;
  }
}

// A phone key rule pressed at 0 and released at `release`.
std::vector<Step> PressAndRelease(Harness& h, uint32_t release, uint32_t until = 1500) {
  auto steps = h.RunUntil(release, [&] {
    if (h.Elapsed() == 0) h.KeyDown(49);
  });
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
  ASSERT_EQ(Harness::Times(steps), (std::vector<uint32_t>{0, 200, 400}));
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
  ReactionEngine engine(session, rec, clock);  // the real command start
  Akcja r = KeyRule(kKey1, kReactionCommandLine);
  r.r_command_line = "touch '" + dir.File("made by rule") + "'";
  session.actions.value.push_back(&r);
  session.key_down_queue.value.push(49);
  engine.Iteration();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!std::filesystem::exists(dir.File("made by rule")) &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_TRUE(std::filesystem::exists(dir.File("made by rule")));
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
  h.session.mode = 1;
  h.Add(KeyRule(kKey1, kReactionKeyHit));
  h.KeyDown(49);
  h.Sample(10);
  h.engine.Iteration();
  EXPECT_EQ(h.Elapsed(), 10u);
  EXPECT_EQ(h.engine.loop_count, 0u);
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
  const auto steps = h.RunUntil(20);
  ASSERT_EQ(steps.size(), 1u);
  EXPECT_EQ(steps[0].at, 4u);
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

TEST(ReactionEngine, LoopClockInterpolatesWithinTheTick) {
  // Two iterations a millisecond: after a counted second the clock steps by half a millisecond.
  struct HalfClock final : Clock {
    uint32_t now = 7'000'000;
    bool odd = false;
    uint32_t Ticks() override { return now; }
    void Sleep(uint32_t) override { now += (odd = !odd) ? 1 : 0; }
  } clock;
  Session session;
  session.mode = 2;
  NullInputBackend input;
  ReactionEngine engine(session, input, clock, [](const std::string&) {});
  while (engine.loops_per_second == 0) engine.Iteration();
  const double step = 1000.0 / engine.loops_per_second;
  EXPECT_NEAR(step, 0.5, 0.01);
  double last = engine.loop_clock;
  for (int i = 0; i < 4; ++i) {
    engine.Iteration();
    EXPECT_NEAR(engine.loop_clock - last, step, 1e-9) << i;
    last = engine.loop_clock;
  }
}

TEST(ReactionEngine, LoopClockNeverRunsBackOrAway) {
  // A rate counted over a second spent mostly in a built-in mode must not drive the clock.
  Harness h;
  h.session.mode = 0;
  h.RunUntil(900);
  h.session.mode = 2;
  h.RunUntil(1300);  // 100 iterations in the counting second that began at 0
  ASSERT_EQ(h.engine.loops_per_second, 100u);
  double last = h.engine.loop_clock;
  for (int i = 0; i < 3000; ++i) {
    h.engine.Iteration();
    EXPECT_GE(h.engine.loop_clock, last);
    EXPECT_LE(h.engine.loop_clock, double(h.Elapsed() + h.start));
    last = h.engine.loop_clock;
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
  std::thread worker([&] { ReactionThread(session, rec); });
  {
    Held keys(session.key_down_queue);
    session.key_down_queue.value.push(49);
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (rec.Events().empty() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  {
    Held rules(session.actions);
    r.reaction_key = kB;  // the window edits rules only under the lock
  }
  session.stop_reaction = true;
  worker.join();
  EXPECT_EQ(rec.Events(), Down(kA));
}

}  // namespace

}  // namespace quorvex
