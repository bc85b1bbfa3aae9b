// Arbitrary bytes from the phone, fed through the receive buffer to the stream reader: no crash,
// no overrun, and every guard free after each tick. The port is closed so that a read past the
// end of the input returns at once instead of waiting.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "session/stream_reader.h"
#include "support/fake_port.h"
#include "support/silent_tone.h"

using namespace quorvex;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FakePort port;
  port.open = false;
  ReceiveBuffer rx{port};
  Session session;
  session.connected = 1;
  session.started = true;
  SilentTone tone;
  int processed = 0;
  StreamReader reader{session, rx, tone};
  // The first byte picks the mode and rotation, so the sign changes are covered too.
  if (size > 0) {
    session.mode = data[0] % 3;
    session.rotate_phoneX = data[0] & 8;
    session.rotate_phoneY = data[0] & 16;
  }
  reader.hooks.mode_processor[0] = [&] {
    Held lock(session.acc_queue);
    while (!session.acc_queue.value.empty()) {
      session.acc_queue.value.pop();
      session.acc_delta_queue.value.pop();
      ++processed;
    }
  };
  reader.hooks.stop_script = [&] { session.started = true; };  // keep reading the input
  rx.AppendReceived(data, static_cast<int>(size));
  for (size_t tick = 0; tick <= size && rx.ReceivedCount() > 0; ++tick) {
    reader.Tick();
    if (session.acc_queue.IsBusy() || session.key_down_queue.IsBusy()) std::abort();
    if (session.acc_queue.value.size() != session.acc_delta_queue.value.size()) std::abort();
  }
  return 0;
}
