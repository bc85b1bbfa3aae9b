// SPDX-License-Identifier: GPL-3.0-or-later
// Arbitrary bytes from the phone, fed to the stream reader in chunks of arbitrary sizes, with
// stalls between some of them: no crash, no overrun, every guard free after each feed, the two
// sample queues in step and never more than two samples waiting.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "devices/stream_reader.h"
#include "support/silent_tone.h"

using namespace quorvex;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  Session session;
  session.connected = 1;
  session.started = true;
  SilentTone tone;
  StreamReader reader{session, tone};
  // The first byte picks the mode and rotation, so the sign changes are covered too; the
  // second the chunk sizes and whether the stream stalls between chunks.
  session.mode = data[0] % 3;
  session.rotate_phoneX = data[0] & 8;
  session.rotate_phoneY = data[0] & 16;
  const size_t chunk = 1 + data[1] % 64;
  const bool stalls = data[1] & 64;
  data += 2;
  size -= 2;
  reader.hooks.mode_processor[0] = [&] {
    Held lock(session.acc_queue);
    while (!session.acc_queue.value.empty()) {
      session.acc_queue.value.pop();
      session.acc_delta_queue.value.pop();
    }
  };
  reader.hooks.stop_script = [&] { session.started = true; };  // keep reading the input
  for (size_t at = 0; at < size; at += chunk) {
    reader.Feed(data + at, at + chunk <= size ? chunk : size - at);
    if (session.acc_queue.IsBusy() || session.key_down_queue.IsBusy()) std::abort();
    if (session.acc_queue.value.size() != session.acc_delta_queue.value.size()) std::abort();
    if (session.acc_queue.value.size() > StreamReader::kSamplesWaiting) std::abort();
    if (stalls && (at / chunk) % 2 == 1) reader.Stall();
  }
  return 0;
}
