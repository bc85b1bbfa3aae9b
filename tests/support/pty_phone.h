// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A pty whose slave the program opens as its serial port; the test plays the phone on the
// master side: it reads what the program typed and answers like the phone's console.

#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "support/pty_pair.h"

namespace quorvex {

class PtyPhone {
 public:
  const std::string& path() const { return pty_.path; }

  void Write(const std::string& bytes) { pty_.Send(bytes); }

  // What arrived within `ms` of silence.
  std::string ReadQuiet(int ms) {
    std::string got;
    for (;;) {
      pollfd p{pty_.master, POLLIN, 0};
      if (poll(&p, 1, ms) <= 0) return got;
      char buffer[4096];
      const ssize_t n = read(pty_.master, buffer, sizeof buffer);
      if (n <= 0) return got;
      got.append(buffer, size_t(n));
    }
  }

  // Reads until `text` has arrived, or `ms` have passed; returns everything read.
  std::string ReadUntil(const std::string& text, int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    std::string got;
    while (got.find(text) == std::string::npos) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          end - std::chrono::steady_clock::now());
      if (left.count() <= 0) break;
      pollfd p{pty_.master, POLLIN, 0};
      if (poll(&p, 1, int(left.count())) <= 0) break;
      char buffer[4096];
      const ssize_t n = read(pty_.master, buffer, sizeof buffer);
      if (n <= 0) break;
      got.append(buffer, size_t(n));
    }
    return got;
  }

 private:
  PtyPair pty_;  // its own slave descriptor keeps the master usable between the program's opens
};

}  // namespace quorvex
