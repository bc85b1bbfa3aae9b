// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Beeps on ALSA. Beep only queues the tone and returns; the player's own thread plays the queue
// in call order, so no caller waits for a sound. The thread opens the sound device when tones
// arrive and lets it go when the queue runs empty; without a device the tones are dropped
// silently. Destroying the player stops the thread; tones still queued are dropped.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

#include "core/tone_player.h"

namespace quorvex {

// Where the player's thread sends its tones, one at a time.
struct ToneSink {
  virtual ~ToneSink() = default;
  // Plays one tone to its end, or until `stopping` is set.
  virtual void Play(unsigned frequency_hz, unsigned duration_ms,
                    const std::atomic<bool>& stopping) = 0;
  // The queue ran empty: the device may be let go until the next tone.
  virtual void Idle() = 0;
};

// The default ALSA device ("default"), opened per run of tones.
std::unique_ptr<ToneSink> OpenAlsaToneSink();

// One tone as samples: a sine faded in and out over a few milliseconds, so that it starts and
// stops without a click.
struct ToneShape {
  unsigned frequency_hz = 0;
  unsigned rate = 48000;
  size_t samples = 0;  // the tone's length
  size_t fade = 0;     // samples of fade at each end
};
ToneShape MakeToneShape(unsigned frequency_hz, unsigned duration_ms, unsigned rate);
int16_t ToneSample(const ToneShape& shape, size_t index);

class AlsaTonePlayer final : public TonePlayer {
 public:
  AlsaTonePlayer();
  explicit AlsaTonePlayer(std::unique_ptr<ToneSink> sink);
  ~AlsaTonePlayer() override;
  AlsaTonePlayer(const AlsaTonePlayer&) = delete;
  AlsaTonePlayer& operator=(const AlsaTonePlayer&) = delete;

  void Beep(unsigned frequency_hz, unsigned duration_ms) override;

 private:
  void Run();

  std::unique_ptr<ToneSink> sink_;  // used by the player's thread only
  // Guards queue_; taken by Beep, by the destructor and by the thread to take the next tone.
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::pair<unsigned, unsigned>> queue_;  // frequency, duration
  std::atomic<bool> stopping_{false};
  std::thread thread_;  // last: starts once the members above exist
};

}  // namespace quorvex
