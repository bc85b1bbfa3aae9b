// SPDX-License-Identifier: GPL-3.0-or-later
// Arbitrary bytes from the network after an upgrade, read in chunks of arbitrary sizes: no
// crash, no message over the limit handed on, and once the link is over nothing more is read.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "devices/browser/memory_stream.h"
#include "devices/browser/web_socket.h"

using namespace quorvex;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  MemoryStream stream;
  stream.read_chunk = 1 + data[0] % 200;
  stream.ended = data[0] & 128;
  stream.incoming.assign(reinterpret_cast<const char*>(data) + 1, size - 1);
  bool over = false;
  WebSocket socket(stream, [&](std::string_view message) {
    if (message.size() > kMaxMessage || over) std::abort();
  });
  for (int round = 0; round < 10000 && !over; ++round) {
    over = !socket.Receive();
    socket.Flush();
    if (stream.incoming.empty() && !over && !stream.ended) break;
  }
  if (over && socket.WantsRead()) std::abort();
  return 0;
}
