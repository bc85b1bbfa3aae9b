// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The cross build's emulator (QUORVEX_EMULATOR, set by CMake, empty in a native build): the
// tests run under it, and so must the build's programs that they start, since the kernel runs no
// foreign program by itself.

#include <sstream>
#include <string>
#include <vector>

namespace quorvex {

// The words that start the program `exe` of this build, the emulator's first.
inline std::vector<std::string> ProgramWords(const std::string& exe) {
  std::vector<std::string> words;
  std::istringstream emulator(QUORVEX_EMULATOR);
  for (std::string word; emulator >> word;) words.push_back(word);
  words.push_back(exe);
  return words;
}

// Whether the tests run under the emulator, whose own limits a few cases skip.
inline bool UnderEmulator() {
  return QUORVEX_EMULATOR[0] != '\0';
}

}  // namespace quorvex
