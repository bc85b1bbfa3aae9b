// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A non-blocking stream of bytes: a TLS connection in the program, a pair of buffers in tests.

#include <sys/types.h>

#include <cstddef>
#include <cstdint>

namespace quorvex {

inline constexpr ssize_t kStreamWouldBlock = -1;
inline constexpr ssize_t kStreamFailed = -2;

struct ByteStream {
  virtual ~ByteStream() = default;
  // Bytes read, 0 at the end of the stream, kStreamWouldBlock or kStreamFailed.
  virtual ssize_t Read(uint8_t* buffer, size_t size) = 0;
  // Bytes written (at least 1), kStreamWouldBlock or kStreamFailed.
  virtual ssize_t Write(const uint8_t* bytes, size_t size) = 0;
};

}  // namespace quorvex
