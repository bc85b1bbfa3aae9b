// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/alsa/tone_player_alsa.h"

#include <alsa/asoundlib.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace quorvex {

namespace {

constexpr unsigned kRate = 48000;
constexpr unsigned kFadeMs = 3;
constexpr double kAmplitude = 0.3 * 32767;
constexpr size_t kChunk = 480;  // 10 ms a write, so a stop is seen soon
constexpr unsigned kLatencyUs = 100 * 1000;

// ALSA prints its failures to stderr; a missing device is normal here, so they are dropped.
void QuietAlsa(const char*, int, const char*, int, const char*, ...) {}

class AlsaToneSink final : public ToneSink {
 public:
  AlsaToneSink() { snd_lib_error_set_handler(QuietAlsa); }
  ~AlsaToneSink() override {
    if (pcm_) {
      snd_pcm_drop(pcm_);
      snd_pcm_close(pcm_);
    }
  }

  void Play(unsigned frequency_hz, unsigned duration_ms,
            const std::atomic<bool>& stopping) override {
    if (!Open()) return;
    const ToneShape shape = MakeToneShape(frequency_hz, duration_ms, kRate);
    std::vector<int16_t> chunk(kChunk);
    for (size_t done = 0; done < shape.samples && !stopping;) {
      const size_t count = std::min(kChunk, shape.samples - done);
      for (size_t i = 0; i < count; ++i) chunk[i] = ToneSample(shape, done + i);
      if (!Write(chunk.data(), count)) return;
      done += count;
    }
  }

  void Idle() override {
    if (!pcm_) return;
    snd_pcm_drain(pcm_);
    snd_pcm_close(pcm_);
    pcm_ = nullptr;
  }

 private:
  bool Open() {
    if (pcm_) return true;
    // Opened without blocking so that a device held by another program fails at once.
    if (snd_pcm_open(&pcm_, "default", SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0) {
      pcm_ = nullptr;
      return false;
    }
    if (snd_pcm_nonblock(pcm_, 0) < 0 ||
        snd_pcm_set_params(pcm_, SND_PCM_FORMAT_S16, SND_PCM_ACCESS_RW_INTERLEAVED, 1, kRate, 1,
                           kLatencyUs) < 0) {
      snd_pcm_close(pcm_);
      pcm_ = nullptr;
      return false;
    }
    return true;
  }

  // Writes all samples; false (and the device closed) when the device fails for good.
  bool Write(const int16_t* samples, size_t count) {
    while (count > 0) {
      snd_pcm_sframes_t n = snd_pcm_writei(pcm_, samples, count);
      if (n < 0) n = snd_pcm_recover(pcm_, static_cast<int>(n), 1);
      if (n < 0) {
        snd_pcm_close(pcm_);
        pcm_ = nullptr;
        return false;
      }
      samples += n;
      count -= static_cast<size_t>(n);
    }
    return true;
  }

  snd_pcm_t* pcm_ = nullptr;
};

}  // namespace

std::unique_ptr<ToneSink> OpenAlsaToneSink() {
  return std::make_unique<AlsaToneSink>();
}

ToneShape MakeToneShape(unsigned frequency_hz, unsigned duration_ms, unsigned rate) {
  ToneShape shape;
  shape.frequency_hz = frequency_hz;
  shape.rate = rate;
  shape.samples = static_cast<size_t>(uint64_t{duration_ms} * rate / 1000);
  shape.fade = std::min<size_t>(size_t{rate} * kFadeMs / 1000, shape.samples / 2);
  return shape;
}

int16_t ToneSample(const ToneShape& shape, size_t index) {
  // Beyond the half rate a sine cannot be formed: such a tone is silence of its length.
  if (index >= shape.samples || shape.frequency_hz == 0 || shape.rate == 0 ||
      shape.frequency_hz >= shape.rate / 2)
    return 0;
  double gain = 1.0;
  const size_t from_end = shape.samples - 1 - index;
  if (shape.fade > 0 && std::min(index, from_end) < shape.fade)
    gain = static_cast<double>(std::min(index, from_end)) / static_cast<double>(shape.fade);
  // The phase is reduced to one period in integers, so that long tones keep their precision.
  const uint64_t cycle_pos = (uint64_t{index} * shape.frequency_hz) % shape.rate;
  const double phase = 2 * std::numbers::pi * static_cast<double>(cycle_pos) / shape.rate;
  return static_cast<int16_t>(std::lround(kAmplitude * gain * std::sin(phase)));
}

AlsaTonePlayer::AlsaTonePlayer() : AlsaTonePlayer(OpenAlsaToneSink()) {}

AlsaTonePlayer::AlsaTonePlayer(std::unique_ptr<ToneSink> sink)
    : sink_(std::move(sink)), thread_([this] { Run(); }) {}

AlsaTonePlayer::~AlsaTonePlayer() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_one();
  thread_.join();
}

void AlsaTonePlayer::Beep(unsigned frequency_hz, unsigned duration_ms) {
  {
    std::lock_guard lock(mutex_);
    queue_.emplace_back(frequency_hz, duration_ms);
  }
  wake_.notify_one();
}

void AlsaTonePlayer::Run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
    if (stopping_) return;
    const auto [frequency_hz, duration_ms] = queue_.front();
    queue_.pop_front();
    lock.unlock();
    sink_->Play(frequency_hz, duration_ms, stopping_);
    lock.lock();
    if (queue_.empty() && !stopping_) {
      lock.unlock();
      sink_->Idle();
      lock.lock();
    }
  }
}

}  // namespace quorvex
