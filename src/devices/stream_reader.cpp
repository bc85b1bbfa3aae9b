// SPDX-License-Identifier: GPL-3.0-or-later
#include "devices/stream_reader.h"

#include <cstdint>
#include <string_view>

#include "core/thread_safe_var.h"
#include "devices/wire_grammar.h"

namespace quorvex {

namespace {

int32_t Wrap(int64_t v) {
  return static_cast<int32_t>(static_cast<uint32_t>(v));
}

}  // namespace

void StreamReader::Feed(const uint8_t* bytes, size_t count) {
  for (size_t i = 0; i < count; ++i) Take(bytes[i]);
}

void StreamReader::Take(uint8_t c) {
  switch (state_) {
    case State::kIdle:
      switch (WireLeadOf(c)) {
        case WireLead::kSample:
          state_ = State::kSample;
          length_ = 0;
          break;
        case WireLead::kKeyDown:
        case WireLead::kKeyUp:
          state_ = State::kKeyCode;
          key_down_ = WireLeadOf(c) == WireLead::kKeyDown;
          break;
        case WireLead::kPause:
          session.paused = true;
          ++messages;
          state_ = State::kLineEnd;
          count_ = kWireLineEndBytes;
          break;
        case WireLead::kNone:
          state_ = State::kResync;
          count_ = 0;
          break;
      }
      return;
    case State::kSample:
      if (c == '\n') {
        state_ = State::kIdle;
        SampleDone();
        return;
      }
      if (static_cast<size_t>(length_) == kWireLongestSampleBody) {
        // Longer than any sample can be: not worth waiting for its end.
        state_ = State::kDropLine;
        if (hooks.diagnostic) hooks.diagnostic("dropped a sample line longer than 143 bytes");
        return;
      }
      text_[length_++] = static_cast<char>(c);
      return;
    case State::kKeyCode:
      state_ = State::kLineEnd;
      count_ = kWireLineEndBytes;
      KeyDone(c, key_down_);
      return;
    case State::kLineEnd:
      if (--count_ <= 0) state_ = State::kIdle;
      return;
    case State::kResync:
      if (WireLeadOf(c) == WireLead::kSample) {
        // The rest of that sample is thrown away.
        state_ = State::kResyncSample;
        count_ = 0;
      } else if (WireLeadOf(c) == WireLead::kPause) {
        state_ = State::kIdle;
      } else if (++count_ >= 31) {
        state_ = State::kIdle;
        Unreadable();
      }
      return;
    case State::kResyncSample:
      if (c == '\n' || ++count_ >= 21) state_ = State::kIdle;
      return;
    case State::kDropLine:
      if (c == '\n') state_ = State::kIdle;
      return;
  }
}

void StreamReader::SampleDone() {
  if (PausedOnPc()) {
    ++messages;
    ++samples;
    return;
  }
  XYZ sample = SampleValues(std::string_view(text_, length_));
  if (KindOfMode(session.mode.load()) == ModeKind::kMouse) {
    if (session.rotate_phoneX.load()) sample.x = Wrap(-int64_t{sample.x});
    if (session.rotate_phoneY.load()) sample.y = Wrap(-int64_t{sample.y});
  }
  session.acc = sample;
  session.acc_delta = {Wrap(int64_t{prev_sample.x} - sample.x),
                       Wrap(int64_t{prev_sample.y} - sample.y),
                       Wrap(int64_t{prev_sample.z} - sample.z)};
  {
    Held lock(session.acc_queue);
    // The newest samples count: a consumer that falls behind finds the latest two.
    while (session.acc_queue.value.size() >= kSamplesWaiting) {
      session.acc_queue.value.pop();
      session.acc_delta_queue.value.pop();
    }
    session.acc_queue.value.push(session.acc);
    session.acc_delta_queue.value.push(session.acc_delta);
  }
  prev_sample = sample;
  ++messages;
  ++samples;

  if (label_countdown++ > 10) {
    if (hooks.set_sample_label) {
      hooks.set_sample_label("Acc x: " + std::to_string(sample.x) + "\nAcc y: " +
                             std::to_string(sample.y) + "\nAcc z: " + std::to_string(sample.z));
    }
    label_countdown = 0;
  }

  if (session.paused.load() && session.sound.load()) tone.Beep(1000, 30);
  session.paused = false;
  if (hooks.queued) hooks.queued();
  RunProcessor();
}

void StreamReader::KeyDone(int code, bool down) {
  if (code == pause_code) {
    ++messages;
    if (down && hooks.pause_pressed) hooks.pause_pressed();
    return;
  }
  if (PausedOnPc()) {
    ++messages;
    return;
  }
  {
    Held lock(session.key_down_queue);
    (down ? session.key_down_queue : session.key_up_queue).value.push(code);
  }
  ++messages;
  if (hooks.key_seen) hooks.key_seen(code, down);
  if (hooks.queued) hooks.queued();
  RunProcessor();
}

void StreamReader::Unreadable() {
  if (hooks.stop_script) {
    hooks.stop_script();
  } else {
    session.paused = true;
    session.started = false;
  }
}

void StreamReader::Stall() {
  if (!session.paused.load() && session.sound.load()) tone.Beep(300, 30);
  session.paused = true;
}

void StreamReader::RunProcessor() {
  const ModeKind kind = KindOfMode(session.mode.load());
  if (kind == ModeKind::kUser) return;
  auto& processor = hooks.mode_processor[kind == ModeKind::kMouse ? 0 : 1];
  if (processor) processor();
}

void FeedWireLines(StreamReader& reader, const uint8_t* bytes, size_t count) {
  reader.Feed(bytes, count);
}

}  // namespace quorvex
