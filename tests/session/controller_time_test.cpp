// SPDX-License-Identifier: GPL-3.0-or-later
// The controller's times on a clock that moves only when the test moves it: the stall, the
// readout's pace, the probe of a silent device and the wait for its answer, the growing interval
// between tries of a port, and the limits of the script's upload on the phone's and the
// micro:bit's consoles. The consoles are played on ptys; no test waits for real time beyond what
// their bytes need.

#include <gtest/gtest.h>
#include <poll.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "devices/connection_manager.h"
#include "devices/console.h"
#include "devices/microbit/microbit_script.h"
#include "devices/microbit/microbit_v1_script.h"
#include "devices/scripted_console.h"
#include "serial/retry_backoff.h"
#include "session/session_controller_fixture.h"

namespace quorvex {

namespace {

// Time that moves only when the test moves it (Advance). A wait on descriptors looks at them for
// a short real while and returns, so that its caller takes the time again; each look is counted,
// with the time-out it asked for, so that the test can tell which wait the controller is in and
// that it has seen the time set. The reaction engine shares the clock but has no rule to time
// here: its waits pass in real time without moving it. Sleeps are real: they pace the upload's
// bytes.
struct ControlledClock final : Clock {
  static constexpr int kLookMs = 2;
  std::atomic<int64_t> now_us{int64_t{0xffffffff} * 1000 - 2'000'000};  // across the wrap
  std::atomic<uint64_t> looks{0};
  std::atomic<int> asked_ms{-2};  // the time-out of the latest look

  void Advance(uint32_t ms) { now_us += int64_t{ms} * 1000; }
  uint32_t Ticks() override { return static_cast<uint32_t>(now_us.load() / 1000); }
  void Sleep(uint32_t ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
  int64_t Micros() override { return now_us.load(); }
  void WaitUntil(Wakeup& wake, int64_t) override {
    wake.WaitUntil(std::chrono::steady_clock::now() + std::chrono::milliseconds(20));
  }
  int Poll(pollfd* fds, nfds_t count, int timeout_ms) override {
    asked_ms = timeout_ms;
    ++looks;
    return poll(fds, count, timeout_ms == 0 ? 0 : kLookMs);
  }
};

class ControllerTimeTest : public SessionControllerTest {
 protected:
  ControlledClock time;

  void SetUp() override {
    SessionControllerTest::SetUp();
    clock_in_use = &time;
  }
  void TearDown() override { Stop(); }

  // Shuts the controller down while the time goes on: an exchange with the device that is under
  // way at that moment ends only when its wait is over.
  void Stop() {
    std::atomic<bool> stopped{false};
    std::thread ticking([&] {
      while (!stopped) {
        time.Advance(10);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    });
    controller.reset();
    stopped = true;
    ticking.join();
  }

  // Moves the time on and waits until the controller has looked at its descriptors twice since:
  // the second look was asked for at the new time, so what fell due by then has been done.
  void Advance(uint32_t ms) {
    time.Advance(ms);
    const uint64_t seen = time.looks.load();
    ASSERT_TRUE(Eventually([&] { return time.looks.load() >= seen + 2; }))
        << "the controller stopped looking at its descriptors";
  }
  // Moves the time on in steps of 10 ms until `done`: for the quiet waits of a connect, which are
  // not what a test here times.
  bool AdvanceUntil(const std::function<bool()>& done, uint32_t limit_ms = 30000) {
    for (uint32_t moved = 0; moved < limit_ms; moved += 10) {
      if (done()) return true;
      Advance(10);
      if (HasFatalFailure()) return false;
    }
    return done();
  }
  // The controller is in a wait of `ms` that began at the present time: its look asks for all of
  // it.
  bool Waits(int ms) {
    return Eventually([&] { return time.asked_ms.load() == ms; });
  }
  // The phone connected and its script started, paused.
  void StartPaused(ScriptedConsole& phone) {
    SetPorts({phone.Path()});
    Start();
    ASSERT_TRUE(AdvanceUntil([&] { return Status().state == LinkState::kPaused; }));
  }
  // The phone connected, its script started and its stream running at the present time.
  void StartRunning(ScriptedConsole& phone) {
    StartPaused(phone);
    if (HasFatalFailure()) return;
    phone.Send("a 1 2 3\r\n");
    ASSERT_TRUE(ReachesState(LinkState::kRunning));
  }
  // Samples of `x`, enough for the readout to be renewed; true once the controller took them all
  // (in a mode where each sample taken places the pointer).
  size_t samples_taken = 0;
  bool SendSamples(ScriptedConsole& phone, int x) {
    std::string lines;
    for (int i = 0; i < 24; ++i) lines += "a " + std::to_string(x) + " 0 0\r\n";
    phone.Send(lines);
    samples_taken += 24;
    return Eventually([&] { return input.Events().size() == samples_taken; });
  }
  static std::string ReadoutOf(int x) {
    return "Acc x: " + std::to_string(x) + "\nAcc y: 0\nAcc z: 0";
  }
  int Ended(const std::string& path) { return diag.Count("connection to " + path + " ended"); }

  // The times the search was about to probe a port: the holder of a port is asked just before.
  std::mutex tries_mutex;
  std::vector<uint32_t> tries;  // guarded by tries_mutex
  void RecordTries() {
    holder_of = [this](const std::string&) {
      std::lock_guard lock(tries_mutex);
      tries.push_back(time.Ticks());
      return std::string();
    };
  }
  size_t TryCount() {
    std::lock_guard lock(tries_mutex);
    return tries.size();
  }
  uint32_t LastTry() {
    std::lock_guard lock(tries_mutex);
    return tries.back();
  }
  // Moves the time on to the controller's next deadline, as it would run by itself (its look asks
  // for a millisecond past the deadline).
  void AdvanceToNextDeadline() {
    Advance(static_cast<uint32_t>(std::max(1, time.asked_ms.load() - 1)));
  }
};

TEST_F(ControllerTimeTest, TheStreamStallsAfter510MillisecondsOfSilenceOnTheClock) {
  ScriptedConsole phone(PhoneAnswer);
  StartRunning(phone);
  Advance(SessionController::kStallMs - 1);
  EXPECT_EQ(Status().state, LinkState::kRunning) << "stalled before its time";
  Advance(1);
  EXPECT_EQ(Status().state, LinkState::kPaused) << "no stall at its time";
}

// While samples flow, a status that differs in its readout alone waits for its turn on the
// clock, as the window paints no more often; any other change goes at once, with the newest
// readout.
TEST_F(ControllerTimeTest, AReadoutWaitsForItsTurnAndOtherNewsGoesAtOnce) {
  settings.mode = 1;  // the LFS mouse mode: each sample taken places the pointer
  ScriptedConsole phone(PhoneAnswer);
  StartPaused(phone);
  if (HasFatalFailure()) return;
  const auto send = [&](int x) { return SendSamples(phone, x); };
  const auto label = ReadoutOf;
  Advance(SessionController::kReadoutIntervalMs);
  ASSERT_TRUE(send(100));
  ASSERT_TRUE(Eventually([&] { return Status().sample_label == label(100); }))
      << "the first readout is held";
  ASSERT_EQ(Status().state, LinkState::kRunning);

  ASSERT_TRUE(send(200));
  Advance(SessionController::kReadoutIntervalMs - 1);
  EXPECT_EQ(Status().sample_label, label(100)) << "a readout went before its turn";
  Advance(1);
  EXPECT_EQ(Status().sample_label, label(200)) << "a readout was held past its turn";

  // The pause is news: it goes at once, and the readout with it is the newest.
  ASSERT_TRUE(send(300));
  EXPECT_EQ(Status().sample_label, label(200));
  controller->TogglePause();
  ASSERT_TRUE(ReachesState(LinkState::kPaused)) << "the pause waited for the readout's turn";
  EXPECT_EQ(Status().sample_label, label(300));
}

// The readout goes at the pace of what the window shows: about once a second while another
// window has the focus, not at all while the window is unseen, and the held one at once when the
// window is watched again. News other than the readout goes at once at every pace. The stream
// runs across the wrap of the tick counter: no probe comes while it flows.
TEST_F(ControllerTimeTest, TheReadoutGoesAtThePaceOfWhatTheWindowShows) {
  settings.mode = 1;
  ScriptedConsole phone(PhoneAnswer);
  StartPaused(phone);
  if (HasFatalFailure()) return;
  int x = 100;
  // A new readout every 100 ms for `ms` (it is renewed every few samples); the statuses handed
  // over meanwhile.
  const auto stream = [&](uint32_t ms) {
    const int before = published.load();
    for (uint32_t t = 0; t < ms; t += 100) {
      x += 10;
      if (!SendSamples(phone, x)) {
        ADD_FAILURE() << "samples lost to a probe of a console that never fell silent";
        return -1;
      }
      Advance(100);
    }
    return published.load() - before;
  };
  const auto label = [&] { return ReadoutOf(x); };
  stream(1500);  // running, and past the first second: the rate shows
  ASSERT_GT(Status().sample_rate, 0);

  // Each 100 ms brings a new readout: the watched pace takes every second one.
  EXPECT_GE(stream(2000), 9) << "watched: about one readout every 110 ms";
  controller->SetReadoutPace(ReadoutPace::kBackground);
  const int background = stream(3000);
  EXPECT_GE(background, 2) << "background: about one readout every 1010 ms";
  EXPECT_LE(background, 3) << "background: about one readout every 1010 ms";

  controller->SetReadoutPace(ReadoutPace::kUnseen);
  EXPECT_EQ(stream(2000), 0) << "a readout went to an unseen window";
  controller->TogglePause();
  ASSERT_TRUE(ReachesState(LinkState::kPaused)) << "the pause waited while the window was unseen";
  EXPECT_EQ(Status().sample_label, label()) << "the news came without the newest readout";

  controller->TogglePause();
  ASSERT_TRUE(ReachesState(LinkState::kRunning));
  stream(600);
  EXPECT_NE(Status().sample_label, label());
  controller->SetReadoutPace(ReadoutPace::kWatched);
  EXPECT_TRUE(Eventually([&] { return Status().sample_label == label(); }))
      << "the held readout did not go when the window was watched again";
}

// A running device that falls silent is probed after 5 s of silence; a console that no longer
// answers as the running script does ends the connection once the wait for its answer is over.
TEST_F(ControllerTimeTest, TheProbeComesAfterFiveSecondsOfSilenceAndItsAnswerIsWaitedForInTime) {
  struct Case {
    const char* name;
    // The console after the script went: what it answers, and the wait that its silence ends.
    std::string (*answer)(const std::string&);
    int wait_ms;
  };
  const Case cases[] = {
      {"a console that is gone silent", [](const std::string&) { return std::string(); },
       ConnectionManager::kManualProbeTimeout},
      {"a fresh console that prompts but does not know the script",
       [](const std::string& line) { return line == "\r" ? std::string("\r\n>>> ") : ""; },
       Console::kReplyByteTimeout},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::atomic<bool> restarted{false};
    ScriptedConsole phone(
        [&](const std::string& line) { return restarted ? c.answer(line) : PhoneAnswer(line); });
    StartRunning(phone);
    if (HasFatalFailure()) return;
    restarted = true;
    // A pty's path comes again after it closed: what earlier cases reported there is not counted.
    const std::string probing = "probing the silent console on " + phone.Path();
    const int probed = diag.Count(probing);
    const int ended = Ended(phone.Path());

    Advance(SessionController::kProbeIntervalMs - 1);
    EXPECT_EQ(diag.Count(probing), probed) << "probed before 5 s of silence";
    Advance(1);
    EXPECT_EQ(diag.Count(probing), probed + 1) << "no probe after 5 s of silence";
    // A prompt is drained until it has been quiet a while: that wait is no part of this one.
    ASSERT_TRUE(AdvanceUntil([&] { return time.asked_ms.load() == c.wait_ms; }))
        << "asked for " << time.asked_ms.load();
    Advance(c.wait_ms - 1);
    EXPECT_EQ(Ended(phone.Path()), ended) << "gave up before the wait was over";
    Advance(1);
    EXPECT_TRUE(Eventually([&] { return Ended(phone.Path()) == ended + 1; }))
        << "still waiting after " << c.wait_ms << " ms";
    EXPECT_TRUE(Eventually([&] { return Status().reason == LinkReason::kProbeSilent; }));
    Stop();
  }
}

// A port that does not answer is tried again after 0.5 s, then after twice the wait before, up to
// 10 s, each counted from its failure; a port that came and went starts afresh.
TEST_F(ControllerTimeTest, APortThatDoesNotAnswerIsTriedAgainAtAGrowingInterval) {
  ScriptedConsole silent;
  RecordTries();
  SetPorts({silent.Path()});
  Start();
  ASSERT_TRUE(Eventually([&] { return TryCount() == 1; }));
  const uint32_t intervals[] = {500, 1000, 2000, 4000, 8000, 10000, 10000};
  for (const uint32_t interval : intervals) {
    SCOPED_TRACE("the interval of " + std::to_string(interval) + " ms");
    // The probe's wait for a first byte ends it.
    ASSERT_TRUE(Waits(ConnectionManager::kSearchProbeTimeout));
    Advance(ConnectionManager::kSearchProbeTimeout);
    const uint32_t failed = time.Ticks();
    const size_t before = TryCount();
    while (TryCount() == before && time.Ticks() - failed < 2 * interval) {
      AdvanceToNextDeadline();
      if (HasFatalFailure()) return;
    }
    ASSERT_EQ(TryCount(), before + 1);
    EXPECT_EQ(LastTry() - failed, interval) << "tried again at the wrong time";
  }
}

// A search round that comes late (the controller was busy, the machine loaded) does not put off
// the try of a port whose wait ends before the round after it.
TEST_F(ControllerTimeTest, ALateSearchRoundDoesNotPutOffAPortsTry) {
  ScriptedConsole silent;
  RecordTries();
  SetPorts({silent.Path()});
  Start();
  // Two failures: the port's next wait is a second.
  uint32_t failed = 0;
  for (size_t failures = 1; failures <= 2; ++failures) {
    ASSERT_TRUE(AdvanceUntil([&] { return TryCount() == failures; }));
    ASSERT_TRUE(Waits(ConnectionManager::kSearchProbeTimeout));
    Advance(ConnectionManager::kSearchProbeTimeout);
    failed = time.Ticks();
  }
  // The round due half a second later comes 200 ms late, and finds the port still waiting.
  Advance(RetryBackoff::kFirstMs + 200);
  ASSERT_EQ(TryCount(), 2u);
  while (TryCount() == 2 && time.Ticks() - failed < 4000) {
    AdvanceToNextDeadline();
    if (HasFatalFailure()) return;
  }
  ASSERT_EQ(TryCount(), 3u);
  EXPECT_EQ(LastTry() - failed, 2 * RetryBackoff::kFirstMs) << "the late round put the try off";
}

// The phone's script goes up and the barrier behind it waits for its reply: a console that falls
// silent is given up after 3 s of silence, one that keeps talking without the reply after 10 s in
// all, and neither is left alone: the port is tried again.
TEST_F(ControllerTimeTest, ThePhonesUploadIsGivenUpAfterItsSilenceOrItsWholeLimit) {
  struct Case {
    const char* name;
    bool babbles;  // the console keeps sending bytes, never the barrier's reply
    uint32_t limit_ms;
    uint32_t step_ms;  // how the time goes on up to the limit
  };
  const Case cases[] = {
      {"a console that falls silent", false, Console::kUploadByteTimeout,
       Console::kUploadByteTimeout - 1},
      {"a console that talks without the reply", true, Console::kReplyLimitMs, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedConsole phone([](const std::string& line) {
      return line == "\r" ? std::string("\r\n>>> ") : std::string();
    });
    SetPorts({phone.Path()});
    Start();
    const int ended = Ended(phone.Path());
    // The connect drains the prompt until it is quiet; then the barrier's wait begins.
    ASSERT_TRUE(AdvanceUntil([&] {
      return time.asked_ms.load() == static_cast<int>(Console::kUploadByteTimeout);
    })) << "asked for "
        << time.asked_ms.load();
    ASSERT_TRUE(Eventually([&] { return phone.Typed().ends_with("print 'kupa'\r"); }));
    std::atomic<bool> babbling{c.babbles};
    std::thread babbler([&] {
      while (babbling) {
        phone.Send(".");
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    });
    uint32_t moved = 0;
    while (moved + c.step_ms < c.limit_ms && !HasFatalFailure()) {
      Advance(c.step_ms);
      moved += c.step_ms;
    }
    Advance(c.limit_ms - 1 - moved);
    EXPECT_EQ(Ended(phone.Path()), ended) << "given up before " << c.limit_ms << " ms";
    Advance(1);
    EXPECT_TRUE(Eventually([&] { return Ended(phone.Path()) == ended + 1; }))
        << "still waiting after " << c.limit_ms << " ms";
    babbling = false;
    babbler.join();
    EXPECT_TRUE(Eventually([&] { return Status().reason == LinkReason::kScriptFailed; }));
    // Nothing refused the script: the port is tried again after its wait.
    const auto returns = [&] {
      const std::string typed = phone.Typed();
      return std::count(typed.begin(), typed.end(), '\r');
    };
    const auto before = returns();
    EXPECT_TRUE(AdvanceUntil([&] { return returns() > before; }, 2 * RetryBackoff::kFirstMs))
        << "the port was left alone";
    Stop();
  }
}

// The micro:bit's script goes up in pieces, each compiled on the board: a board that falls silent
// on a piece is given up after 3 s of silence, and the connection ends saying why.
TEST_F(ControllerTimeTest, TheMicrobitsUploadIsGivenUpAfterThreeSecondsOfSilenceOnAPiece) {
  settings.device_rules.device = DeviceKind::kMicrobit;
  std::atomic<int> returns{0};  // carriage returns alone: the probe, the interrupt, the raw REPL
  ScriptedConsole board([&](const std::string& line) {
    const std::string platform = std::string(kMicrobitPlatformQuery) + "\r";
    const std::string machine = std::string(kMicrobitMachineQuery) + "\r";
    if (line == "\r") {
      return ++returns == 3 ? std::string(kMicrobitRawReplReady) : std::string("\r\n>>> ");
    }
    if (line.ends_with(platform)) return platform + "\nmicrobit\r\n>>> ";
    if (line.ends_with(machine)) return machine + "\nnRF52833\r\n>>> ";
    return std::string();  // the pieces: no compiler answers
  });
  SetPorts({board.Path()});
  Start();
  ASSERT_TRUE(AdvanceUntil([&] {
    return time.asked_ms.load() == static_cast<int>(Console::kUploadByteTimeout);
  })) << "asked for "
      << time.asked_ms.load();
  ASSERT_TRUE(Eventually([&] { return board.Typed().ends_with(kMicrobitRawExecute); }));
  Advance(Console::kUploadByteTimeout - 1);
  EXPECT_EQ(time.asked_ms.load(), 1) << "the piece's wait ended early";
  Advance(1);
  // The board is taken out of its raw REPL; its prompt has the usual while to come.
  ASSERT_TRUE(Waits(Console::kReplyByteTimeout)) << "the piece's wait did not end on time";
  Advance(Console::kReplyByteTimeout);
  EXPECT_TRUE(Eventually([&] {
    return diag.Count("connection to " + board.Path() + " ended: the script was not defined") == 1;
  }));
}

}  // namespace
}  // namespace quorvex
