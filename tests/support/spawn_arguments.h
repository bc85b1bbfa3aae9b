// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What posix_spawn takes, made from strings: a vector of words as argv or envp, and the
// environment with some variables set to values of the test's.

#include <string>
#include <vector>

extern char** environ;

namespace quorvex {

// Pointers to `words`, ended by nullptr; valid while `words` lives unchanged.
inline std::vector<char*> ArgvOf(std::vector<std::string>& words) {
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  return argv;
}

// This process's environment with each "NAME=value" of `set` in place of NAME's own value.
inline std::vector<std::string> EnvironmentWith(const std::vector<std::string>& set) {
  std::vector<std::string> words = set;
  for (char** e = environ; *e; ++e) {
    const std::string word = *e;
    const std::string name = word.substr(0, word.find('=')) + "=";
    bool replaced = false;
    for (const std::string& value : set) replaced = replaced || value.rfind(name, 0) == 0;
    if (!replaced) words.push_back(word);
  }
  return words;
}

}  // namespace quorvex
