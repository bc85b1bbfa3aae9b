// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Command lines of user rules, started as new processes. The text is split into words as a
// shell would split it, and the first word is looked up on PATH; nothing else of a shell
// happens: no variables, globs, redirections, pipes or command separators.

#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace quorvex {

// Words of a command line: blanks separate words; single quotes keep everything up to the next
// single quote; double quotes keep everything, a backslash escaping only $ ` " \ and a line
// break there; outside quotes a backslash keeps the next character, and a backslash before a
// line break removes both. Nothing when a quote is not closed.
std::optional<std::vector<std::string>> SplitCommandLine(std::string_view text);

// What came of a start: the child runs, or why it does not.
struct CommandStart {
  enum Outcome {
    kStarted,
    kBusy,       // the owner's child still runs
    kNoCommand,  // the text holds no words or cannot be split
    kFailed,     // the program cannot be started; `reason` says why
  };
  Outcome outcome = kStarted;
  std::string reason;
  explicit operator bool() const { return outcome == kStarted; }
};

// Starts command lines as children and reaps them. One thread serves every child: it sleeps in
// poll() on a pidfd per child and an eventfd that tells it of a new child or of the end. A child
// may be started for an owner (a rule): the owner then starts nothing more until that child has
// ended, so a rule that fires faster than its command runs never piles up processes.
class CommandRunner {
 public:
  CommandRunner();
  ~CommandRunner();  // children still running are left to run; the reaper stops
  CommandRunner(const CommandRunner&) = delete;
  CommandRunner& operator=(const CommandRunner&) = delete;

  // Starts the command without waiting for it, unless `owner` (when not null) still has a child
  // running.
  CommandStart Start(const void* owner, const std::string& text);
  // Children not yet reaped, of `owner` or (null) of all owners.
  size_t Running(const void* owner = nullptr);

 private:
  struct Child {
    int pid;
    int pidfd;  // -1 where the kernel has no pidfds: then the child is polled for every 100 ms
    const void* owner;
  };
  void Reap();
  void Signal();

  std::mutex mutex_;  // guards children_ and stopping_
  std::vector<Child> children_;
  bool stopping_ = false;
  int wake_fd_;
  std::thread thread_;  // last: starts once the members above exist
};

}  // namespace quorvex
