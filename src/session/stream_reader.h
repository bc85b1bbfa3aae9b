#pragma once

// The reader of the phone's output stream. One Tick (a tick of the stream timer) handles at most
// one message: a sample line "a x y z", a key line "k"/"K" and its scan code byte, or a pause
// notice "?". Anything else is skipped by resynchronisation. A stalled stream pauses the session
// after 51 empty ticks. After the message the processor of the current built-in mode runs.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "core/session.h"
#include "core/tone_player.h"
#include "core/xyz.h"
#include "serial/receive_buffer.h"

namespace quorvex {

struct StreamHooks {
  // Processors of mode 0 (Mouse) and mode 1 (LFS mouse); empty ones do nothing.
  std::array<std::function<void()>, 2> mode_processor;
  // Stops the phone script after unreadable input; empty: only pause and clear `started`.
  std::function<void()> stop_script;
  // New text of the sample label.
  std::function<void(const std::string&)> set_sample_label;
  // A key message was read: its code, and whether it went down.
  std::function<void(int code, bool down)> key_seen;
};

struct StreamReader {
  static constexpr int kLineBuffer = 144;  // kept characters of a sample line and a terminator
  static constexpr int kFirstByteTimeout = 10;
  static constexpr int kByteTimeout = 700;

  StreamReader(Session& session, ReceiveBuffer& rx, TonePlayer& tone, StreamHooks hooks = {})
      : session(session), rx(rx), tone(tone), hooks(std::move(hooks)) {}

  Session& session;
  ReceiveBuffer& rx;
  TonePlayer& tone;
  StreamHooks hooks;

  XYZ prev_sample;              // previous sample, after the Mouse-mode sign changes
  int32_t label_countdown = 0;  // samples since the sample label was refreshed
  int32_t read_failures = 0;    // consecutive ticks that ended in a read failure

  void Tick();

 private:
  void ReadMessage();
  void ReadSample();
  void ReadKey(bool down);
  void Resynchronise();
  void ReadFailed();
};

// The three integers of a sample line's kept text ("%d %d %d"); missing numbers read as 0.
XYZ ParseSample(const char* text);

}  // namespace quorvex
