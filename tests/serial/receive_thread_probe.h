// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Looks at the link's receive thread from outside, through /proc: the thread is named
// "serial-rx", so a test can count such threads, read their CPU time and their policy.

#include <sched.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace quorvex {

inline std::vector<std::string> ReceiveThreads() {
  std::vector<std::string> tasks;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream comm(entry.path() / "comm");
    std::string name;
    std::getline(comm, name);
    if (name == "serial-rx") tasks.push_back(entry.path().string());
  }
  return tasks;
}

// Field `index` (1-based, as in proc(5)) of a task's stat line.
inline long TaskStatField(const std::string& task, int index) {
  std::ifstream stat(task + "/stat");
  std::string line;
  std::getline(stat, line);
  // The command name may hold blanks; the fields after it start past its closing parenthesis.
  std::istringstream rest(line.substr(line.rfind(')') + 2));
  std::string field;
  for (int i = 3; i <= index && rest >> field; ++i) {
  }
  return std::stol(field);
}

// User plus system CPU time of a task, in clock ticks.
inline long TaskCpuTicks(const std::string& task) {
  return TaskStatField(task, 14) + TaskStatField(task, 15);
}

inline int TaskPolicy(const std::string& task) {
  return static_cast<int>(TaskStatField(task, 41));
}

}  // namespace quorvex
