// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/alsa/tone_player_alsa.h"

#include <gtest/gtest.h>
#include <time.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

namespace quorvex {

namespace {

using namespace std::chrono_literals;

// What a sink was asked to play, kept by the test so that it outlives the player. The first tone
// can be held until released, so a test sees what the caller does while a tone is sounding.
class ToneLog {
 public:
  explicit ToneLog(bool hold_first) : hold_first_(hold_first) {}

  void Play(unsigned frequency_hz, unsigned duration_ms, const std::atomic<bool>& stopping) {
    std::unique_lock lock(mutex_);
    events_.push_back(std::to_string(frequency_hz) + "/" + std::to_string(duration_ms));
    changed_.notify_all();
    if (!std::exchange(hold_first_, false)) return;
    // The player sets its stop flag without telling the sink, so the flag is polled.
    while (!released_ && !stopping) changed_.wait_for(lock, 1ms);
  }
  void Idle() {
    std::lock_guard lock(mutex_);
    events_.push_back("idle");
    changed_.notify_all();
  }

  void Release() {
    std::lock_guard lock(mutex_);
    released_ = true;
  }
  // The events once there are `count` of them (or what came within a generous wait).
  std::vector<std::string> WaitFor(size_t count) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, 5s, [&] { return events_.size() >= count; });
    return events_;
  }

 private:
  std::mutex mutex_;  // guards everything below; taken by the player's thread and the test
  std::condition_variable changed_;
  std::vector<std::string> events_;
  bool hold_first_;
  bool released_ = false;
};

struct LoggingSink final : ToneSink {
  explicit LoggingSink(ToneLog& log) : log(log) {}
  void Play(unsigned frequency_hz, unsigned duration_ms,
            const std::atomic<bool>& stopping) override {
    log.Play(frequency_hz, duration_ms, stopping);
  }
  void Idle() override { log.Idle(); }
  ToneLog& log;
};

TEST(AlsaTonePlayer, PlaysInCallOrderWithoutMakingTheCallerWait) {
  ToneLog record(true);
  AlsaTonePlayer player(std::make_unique<LoggingSink>(record));

  player.Beep(1000, 50);
  EXPECT_EQ(record.WaitFor(1), (std::vector<std::string>{"1000/50"}));
  // The first tone is still sounding; these only join the queue.
  player.Beep(1500, 50);
  player.Beep(2000, 50);
  record.Release();
  EXPECT_EQ(record.WaitFor(4), (std::vector<std::string>{"1000/50", "1500/50", "2000/50", "idle"}));

  // A later run of tones opens the device again and lets it go again.
  player.Beep(300, 30);
  EXPECT_EQ(record.WaitFor(6).back(), "idle");
}

TEST(AlsaTonePlayer, DestructionStopsTheToneAndDropsTheQueue) {
  ToneLog record(true);
  {
    AlsaTonePlayer player(std::make_unique<LoggingSink>(record));
    player.Beep(1000, 150);
    player.Beep(700, 150);
    record.WaitFor(1);
  }  // the held tone ends only through the stop
  EXPECT_EQ(record.WaitFor(1), (std::vector<std::string>{"1000/150"}));
}

TEST(AlsaTonePlayer, ToneFadesInAndOutAndKeepsItsLength) {
  const ToneShape shape = MakeToneShape(1000, 50, 48000);
  EXPECT_EQ(shape.samples, 2400u);
  EXPECT_EQ(shape.fade, 144u);  // 3 ms
  EXPECT_EQ(ToneSample(shape, 0), 0);
  EXPECT_EQ(ToneSample(shape, shape.samples - 1), 0);
  EXPECT_EQ(ToneSample(shape, shape.samples), 0);

  // Past the fade the wave reaches its full height; inside the fade it stays below half of it.
  int peak = 0, fade_peak = 0;
  for (size_t i = 0; i < shape.samples; ++i) {
    const int v = std::abs(ToneSample(shape, i));
    if (i < shape.fade / 2)
      fade_peak = std::max(fade_peak, v);
    else
      peak = std::max(peak, v);
  }
  EXPECT_GT(peak, 9000);
  EXPECT_LT(fade_peak, peak / 2);

  // 1000 Hz at 48 kHz: a period of 48 samples.
  EXPECT_EQ(ToneSample(shape, 1000), ToneSample(shape, 1048));
}

TEST(AlsaTonePlayer, ImpossibleTonesAreSilence) {
  for (unsigned frequency : {0u, 24000u, 30000u}) {
    const ToneShape shape = MakeToneShape(frequency, 20, 48000);
    for (size_t i = 0; i < shape.samples; ++i) ASSERT_EQ(ToneSample(shape, i), 0) << frequency;
  }
  EXPECT_EQ(MakeToneShape(1000, 0, 48000).samples, 0u);
  EXPECT_EQ(MakeToneShape(1000, 1, 48000).fade, 24u);  // half the tone when it is that short
}

double ProcessCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// This machine has no sound device, as in CI: the real player must stay quiet and cheap.
TEST(AlsaTonePlayer, WithoutASoundDeviceIsSilentPromptAndIdle) {
  const auto created = std::chrono::steady_clock::now();
  auto player = std::make_unique<AlsaTonePlayer>();
  // Silent tones, should the machine have a device after all.
  player->Beep(0, 5000);
  player->Beep(0, 5000);
  EXPECT_LT(std::chrono::steady_clock::now() - created, 1s);  // a played tone would take 5 s

  const double cpu_before = ProcessCpuSeconds();
  std::this_thread::sleep_for(300ms);
  EXPECT_LT(ProcessCpuSeconds() - cpu_before, 0.1);  // no busy loop while idle

  const auto destroying = std::chrono::steady_clock::now();
  player.reset();
  EXPECT_LT(std::chrono::steady_clock::now() - destroying, 1s);
}

}  // namespace

}  // namespace quorvex
