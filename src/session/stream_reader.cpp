#include "session/stream_reader.h"

#include <cstdint>
#include <limits>

#include "core/thread_safe_var.h"

namespace quorvex {

namespace {

// The port closed in the middle of a message: the message ends like a read time-out.
struct PortClosed {};

int32_t Wrap(int64_t v) {
  return static_cast<int32_t>(static_cast<uint32_t>(v));
}

void DiscardLineEnd(ReceiveBuffer& rx) {
  uint8_t line_end[2];
  rx.ReadBlock(line_end, 2);
}

}  // namespace

XYZ ParseSample(const char* text) {
  int32_t values[3] = {0, 0, 0};
  const char* p = text;
  for (int32_t& value : values) {
    while (*p == ' ') ++p;
    const bool negative = *p == '-';
    if (negative) ++p;
    if (*p < '0' || *p > '9') break;
    int64_t magnitude = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
      if (magnitude <= std::numeric_limits<int32_t>::max()) magnitude = magnitude * 10 + (*p - '0');
    }
    const int64_t limit = negative ? int64_t{1} << 31 : std::numeric_limits<int32_t>::max();
    if (magnitude > limit) magnitude = limit;
    value = Wrap(negative ? -magnitude : magnitude);
  }
  return {values[0], values[1], values[2]};
}

void StreamReader::Tick() {
  if (!session.connected.load() || !session.started.load()) return;
  const bool previous_raise = rx.SetRaiseOnTimeout(true);
  try {
    ReadMessage();
  } catch (...) {
    ReadFailed();
  }
  rx.SetRaiseOnTimeout(previous_raise);

  const int32_t mode = session.mode.load();
  if (mode == 0 || mode == 1) {
    if (hooks.mode_processor[mode]) hooks.mode_processor[mode]();
  }
}

void StreamReader::ReadMessage() {
  const int first = rx.ReadChar(kFirstByteTimeout);
  if (first < 0) throw PortClosed{};
  switch (first) {
    case 'a':
      ReadSample();
      break;
    case 'k':
      ReadKey(true);
      break;
    case 'K':
      ReadKey(false);
      break;
    case '?':
      DiscardLineEnd(rx);
      session.paused = true;
      break;
    default:
      Resynchronise();
  }
}

void StreamReader::ReadSample() {
  // An overlong line keeps its first characters; the excess is dropped up to the line feed.
  char text[kLineBuffer];
  int kept = 0;
  for (;;) {
    const int c = rx.ReadChar(kByteTimeout);
    if (c < 0) throw PortClosed{};
    if (c == '\n') break;
    const bool wanted = (c >= '0' && c <= '9') || c == '-' || c == ' ';
    if (wanted && kept < kLineBuffer - 1) text[kept++] = static_cast<char>(c);
  }
  text[kept] = '\0';

  XYZ sample = ParseSample(text);
  if (session.mode.load() == 0) {
    if (session.rotate_phoneX.load()) sample.x = Wrap(-int64_t{sample.x});
    if (session.rotate_phoneY.load()) sample.y = Wrap(-int64_t{sample.y});
  }
  session.acc = sample;
  session.acc_delta = {Wrap(int64_t{prev_sample.x} - sample.x),
                       Wrap(int64_t{prev_sample.y} - sample.y),
                       Wrap(int64_t{prev_sample.z} - sample.z)};
  {
    Held lock(session.acc_queue);
    session.acc_queue.value.push(session.acc);
    session.acc_delta_queue.value.push(session.acc_delta);
  }
  prev_sample = sample;

  if (label_countdown++ > 10) {
    if (hooks.set_sample_label) {
      hooks.set_sample_label("Acc x: " + std::to_string(session.acc_delta.x) + "\nAcc y: " +
                             std::to_string(sample.y) + "\nAcc z: " + std::to_string(sample.z));
    }
    label_countdown = 0;
  }

  if (session.paused.load() && session.sound.load()) tone.Beep(1000, 30);
  session.paused = false;
  read_failures = 0;
  if (session.mode.load() >= 2) session.reaction_wake.Signal();
}

void StreamReader::ReadKey(bool down) {
  int code;
  {
    // The key lock is held while the code byte is read; Held frees it on a time-out too.
    Held lock(session.key_down_queue);
    code = rx.ReadChar(kByteTimeout);
    if (code < 0) throw PortClosed{};
    (down ? session.key_down_queue : session.key_up_queue).value.push(code);
  }
  DiscardLineEnd(rx);
  if (session.mode.load() >= 2) session.reaction_wake.Signal();
  if (hooks.key_seen) hooks.key_seen(code, down);
}

void StreamReader::Resynchronise() {
  for (int i = 0; i < 31; ++i) {
    const int c = rx.ReadChar(kByteTimeout);
    if (c < 0) break;
    if (c == 'a') {
      // The rest of that sample is thrown away.
      for (int j = 0; j < 21; ++j) {
        const int d = rx.ReadChar(kByteTimeout);
        if (d < 0 || d == '\n') break;
      }
      return;
    }
    if (c == '?') return;
  }
  if (hooks.stop_script) {
    hooks.stop_script();
  } else {
    session.paused = true;
    session.started = false;
  }
}

void StreamReader::ReadFailed() {
  const bool stalled = read_failures >= 50;
  if (read_failures < std::numeric_limits<int32_t>::max()) ++read_failures;
  if (!stalled) return;
  if (!session.paused.load() && session.sound.load()) tone.Beep(300, 30);
  session.paused = true;
}

}  // namespace quorvex
