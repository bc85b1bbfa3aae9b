// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <mutex>
#include <utility>
#include <vector>

#include "core/tone_player.h"

namespace quorvex {

// A tone player that keeps the tones it was asked to play.
class RecordingTone final : public TonePlayer {
 public:
  using Tone = std::pair<unsigned, unsigned>;  // frequency, duration
  void Beep(unsigned frequency_hz, unsigned duration_ms) override {
    std::lock_guard lock(mutex_);
    tones_.emplace_back(frequency_hz, duration_ms);
  }
  size_t Count() {
    std::lock_guard lock(mutex_);
    return tones_.size();
  }
  std::vector<Tone> Take() {
    std::lock_guard lock(mutex_);
    return std::exchange(tones_, {});
  }

 private:
  std::mutex mutex_;  // guards tones_
  std::vector<Tone> tones_;
};

}  // namespace quorvex
