// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The reader of the device's output stream. The controller feeds it every byte that arrived at
// each wake; it cuts them into the messages of the wire format (wire_grammar.h) as they
// complete. Anything else is skipped by resynchronisation. After each message the processor of the
// current built-in mode runs, so the modes see every sample in order while they keep up; at most
// two samples wait in the queue and older ones are dropped, while keys are never dropped. A stalled
// stream is the controller's to notice (it has the clock); it calls Stall. While the pause is the
// PC's alone (session.pause_on_pc, a plain stream), messages are read and counted but not acted on.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "core/session.h"
#include "core/tone_player.h"
#include "core/xyz.h"
#include "devices/wire_grammar.h"

namespace quorvex {

struct StreamHooks {
  // Processors of mode 0 (Mouse) and mode 1 (LFS mouse); empty ones do nothing.
  std::array<std::function<void()>, 2> mode_processor;
  // Stops the script after unreadable input; empty: only pause and clear `started`.
  std::function<void()> stop_script;
  // New text of the sample label.
  std::function<void(const std::string&)> set_sample_label;
  // A key message was read: its code, and whether it went down.
  std::function<void(int code, bool down)> key_seen;
  // Something was dropped that the user may want to know of.
  std::function<void(const std::string&)> diagnostic;
  // Samples or keys were queued for the reaction engine.
  std::function<void()> queued;
  // The pause key (`pause_code`) went down.
  std::function<void()> pause_pressed;
};

struct StreamReader {
  static constexpr size_t kSamplesWaiting = 2;

  StreamReader(Session& session, TonePlayer& tone, StreamHooks hooks = {})
      : session(session), tone(tone), hooks(std::move(hooks)) {}

  Session& session;
  TonePlayer& tone;
  StreamHooks hooks;

  XYZ prev_sample;              // previous sample, after the Mouse-mode sign changes
  int32_t label_countdown = 0;  // samples since the sample label was refreshed
  uint64_t messages = 0;        // complete messages read so far
  uint64_t samples = 0;         // sample lines read so far
  // A key that pauses and resumes on the PC, or -1: its messages reach no mode, and its presses
  // go to `pause_pressed` paused or not.
  int pause_code = -1;

  // Takes the bytes in order; a message cut between two calls completes in the later one.
  void Feed(const uint8_t* bytes, size_t count);
  // The stream stayed silent too long while running: pause, with the stall beep.
  void Stall();
  // Forgets a message cut short, as when a new script starts.
  void Reset() { state_ = State::kIdle; }

 private:
  enum class State { kIdle, kSample, kKeyCode, kLineEnd, kResync, kResyncSample, kDropLine };

  void Take(uint8_t byte);
  void SampleDone();
  void KeyDone(int code, bool down);
  void Unreadable();
  void RunProcessor();
  bool PausedOnPc() const { return session.pause_on_pc.load() && session.paused.load(); }

  State state_ = State::kIdle;
  char text_[kWireLongestSampleBody] = {};  // the sample line after its "a", so far
  int length_ = 0;                          // bytes of it
  int count_ = 0;  // bytes left to skip, or bytes looked at while resynchronising
  bool key_down_ = false;
};

// The line reader of every device that prints the wire format: the bytes go to `reader` as they
// are.
void FeedWireLines(StreamReader& reader, const uint8_t* bytes, size_t count);

}  // namespace quorvex
