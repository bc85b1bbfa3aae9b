// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Runs a program to its end (setxkbmap, xrandr) with DISPLAY set, waiting for it by its process
// id; its output goes to /dev/null. The exit status, or -1 when it could not start.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <string>
#include <vector>

#include "support/spawn_arguments.h"

namespace quorvex {

inline int RunProgram(const std::string& display, std::vector<std::string> words) {
  std::vector<std::string> env_words = EnvironmentWith({"DISPLAY=" + display});
  std::vector<char*> argv = ArgvOf(words);
  std::vector<char*> envp = ArgvOf(env_words);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  const bool spawned =
      posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0;
  posix_spawn_file_actions_destroy(&actions);
  if (!spawned) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

}  // namespace quorvex
