// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A ByteStream of two buffers: what the test puts in `incoming` is read, what is written lands in
// `outgoing`. Reads hand out at most `read_chunk` bytes, so messages cut at any byte are covered.

#include <algorithm>
#include <cstdint>
#include <string>

#include "devices/browser/byte_stream.h"

namespace quorvex {

struct MemoryStream final : ByteStream {
  std::string incoming;
  std::string outgoing;
  size_t read_chunk = 1 << 20;
  bool ended = false;  // the peer closed once incoming is read

  ssize_t Read(uint8_t* buffer, size_t size) override {
    if (incoming.empty()) return ended ? 0 : kStreamWouldBlock;
    const size_t n = std::min({size, incoming.size(), read_chunk});
    std::copy_n(incoming.begin(), n, buffer);
    incoming.erase(0, n);
    return static_cast<ssize_t>(n);
  }
  ssize_t Write(const uint8_t* bytes, size_t size) override {
    outgoing.append(reinterpret_cast<const char*>(bytes), size);
    return static_cast<ssize_t>(size);
  }
};

// One WebSocket frame as a client sends it (masked unless told), or as a test forges it.
inline std::string ClientFrame(uint8_t opcode, const std::string& payload, bool masked = true,
                               bool fin = true, uint8_t rsv = 0) {
  std::string frame;
  frame += static_cast<char>((fin ? 0x80 : 0) | (rsv << 4) | opcode);
  const uint8_t mask_bit = masked ? 0x80 : 0;
  if (payload.size() < 126) {
    frame += static_cast<char>(mask_bit | payload.size());
  } else if (payload.size() < 65536) {
    frame += static_cast<char>(mask_bit | 126);
    frame += static_cast<char>(payload.size() >> 8);
    frame += static_cast<char>(payload.size() & 0xff);
  } else {
    frame += static_cast<char>(mask_bit | 127);
    for (int shift = 56; shift >= 0; shift -= 8)
      frame += static_cast<char>(payload.size() >> shift);
  }
  const char key[4] = {0x12, 0x34, 0x56, 0x78};
  if (masked) frame.append(key, 4);
  for (size_t i = 0; i < payload.size(); ++i)
    frame += masked ? static_cast<char>(payload[i] ^ key[i % 4]) : payload[i];
  return frame;
}

inline constexpr uint8_t kTextFrame = 1, kBinaryFrame = 2, kCloseFrame = 8, kPingFrame = 9;

}  // namespace quorvex
