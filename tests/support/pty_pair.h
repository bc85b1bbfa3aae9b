// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A pseudo-terminal for a test to play the far end of a serial line: the test holds the master
// and writes what the phone would send; the code under test opens the slave by its path. The
// test keeps a slave descriptor of its own open as well, so that the master stays usable while
// the code under test closes and reopens the port.

#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

namespace quorvex {

struct PtyPair {
  int master = -1;
  int slave = -1;
  std::string path;  // the slave's device path

  PtyPair() {
    char name[128];
    if (openpty(&master, &slave, name, nullptr, nullptr) != 0) std::abort();
    path = name;
    // Raw from the start, so that nothing the test sends is echoed before the port is opened.
    termios raw{};
    tcgetattr(slave, &raw);
    cfmakeraw(&raw);
    tcsetattr(slave, TCSANOW, &raw);
  }
  ~PtyPair() {
    CloseMaster();
    if (slave >= 0) close(slave);
  }
  PtyPair(const PtyPair&) = delete;
  PtyPair& operator=(const PtyPair&) = delete;

  // Hangs up the line, as a phone does when its link drops.
  void CloseMaster() {
    if (master >= 0) close(master);
    master = -1;
  }

  // Writes every byte to the master (the far end sends them).
  bool Send(const void* bytes, size_t n) const {
    const auto* p = static_cast<const char*>(bytes);
    while (n > 0) {
      const ssize_t written = write(master, p, n);
      if (written <= 0) return false;
      p += written;
      n -= static_cast<size_t>(written);
    }
    return true;
  }
  bool Send(const std::string& text) const { return Send(text.data(), text.size()); }

  // What the far end receives within `timeout_ms`, stopping early once `want` bytes came.
  std::string Receive(size_t want, int timeout_ms) const {
    std::string got;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (got.size() < want) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) break;
      pollfd fd{master, POLLIN, 0};
      if (poll(&fd, 1, static_cast<int>(left.count())) <= 0) break;
      char buffer[4096];
      const ssize_t n = read(master, buffer, std::min(sizeof buffer, want - got.size()));
      if (n <= 0) break;
      got.append(buffer, static_cast<size_t>(n));
    }
    return got;
  }
};

}  // namespace quorvex
