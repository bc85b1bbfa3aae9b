// SPDX-License-Identifier: GPL-3.0-or-later
#include "input/command_line.h"

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <utility>

extern char** environ;

namespace quorvex {

std::optional<std::vector<std::string>> SplitCommandLine(std::string_view text) {
  std::vector<std::string> words;
  std::string word;
  bool in_word = false;  // a word has begun, even an empty quoted one
  size_t i = 0;
  auto next = [&]() -> std::optional<char> {
    if (i >= text.size()) return std::nullopt;
    return text[i++];
  };
  while (const auto c = next()) {
    switch (*c) {
      case ' ':
      case '\t':
      case '\n':
        if (in_word) words.push_back(std::exchange(word, {}));
        in_word = false;
        break;
      case '\'':
        in_word = true;
        for (;;) {
          const auto q = next();
          if (!q) return std::nullopt;
          if (*q == '\'') break;
          word += *q;
        }
        break;
      case '"':
        in_word = true;
        for (;;) {
          const auto q = next();
          if (!q) return std::nullopt;
          if (*q == '"') break;
          if (*q == '\\' && i < text.size()) {
            const char e = text[i];
            if (e == '\n') {
              ++i;
              continue;
            }
            if (e == '$' || e == '`' || e == '"' || e == '\\') {
              word += e;
              ++i;
              continue;
            }
          }
          word += *q;
        }
        break;
      case '\\': {
        const auto e = next();
        if (!e) break;  // a trailing backslash is dropped
        if (*e == '\n') break;
        word += *e;
        in_word = true;
        break;
      }
      default:
        word += *c;
        in_word = true;
    }
  }
  if (in_word) words.push_back(std::move(word));
  return words;
}

namespace {

// The child's process id, or the error number of its failed start, negated.
int Spawn(const std::vector<std::string>& words) {
  std::vector<char*> argv;
  for (const std::string& w : words) argv.push_back(const_cast<char*>(w.c_str()));
  argv.push_back(nullptr);

  // The child starts with default signal handling and nothing blocked, whatever this thread has.
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &all);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, argv[0], nullptr, &attr, argv.data(), environ);
  posix_spawnattr_destroy(&attr);
  return rc == 0 ? pid : -rc;
}

// True when the child has ended and is reaped now.
bool Reaped(int pid) {
  int status = 0;
  pid_t r;
  while ((r = waitpid(pid, &status, WNOHANG)) < 0 && errno == EINTR) {
  }
  return r == pid || (r < 0 && errno == ECHILD);
}

}  // namespace

CommandRunner::CommandRunner()
    : wake_fd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)), thread_([this] { Reap(); }) {}

CommandRunner::~CommandRunner() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  Signal();
  thread_.join();
  for (const Child& c : children_) {
    if (c.pidfd >= 0) close(c.pidfd);
  }
  if (wake_fd_ >= 0) close(wake_fd_);
}

void CommandRunner::Signal() {
  const uint64_t one = 1;
  if (wake_fd_ >= 0) (void)!write(wake_fd_, &one, sizeof one);
}

CommandStart CommandRunner::Start(const void* owner, const std::string& text) {
  const auto words = SplitCommandLine(text);
  if (!words || words->empty()) return {CommandStart::kNoCommand, {}};
  std::lock_guard lock(mutex_);
  if (owner && std::any_of(children_.begin(), children_.end(),
                           [owner](const Child& c) { return c.owner == owner; }))
    return {CommandStart::kBusy, {}};
  const int pid = Spawn(*words);
  if (pid < 0) return {CommandStart::kFailed, std::strerror(-pid)};
  // A child that has already ended can still be opened: nobody but the reaper waits for it.
  const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  children_.push_back({pid, pidfd, owner});
  Signal();
  return {};
}

size_t CommandRunner::Running(const void* owner) {
  std::lock_guard lock(mutex_);
  if (!owner) return children_.size();
  return size_t(std::count_if(children_.begin(), children_.end(),
                              [owner](const Child& c) { return c.owner == owner; }));
}

void CommandRunner::Reap() {
  std::vector<pollfd> fds;
  for (;;) {
    bool unopened = false;  // a child without a pidfd, found by looking every 100 ms
    {
      std::lock_guard lock(mutex_);
      if (stopping_) return;
      std::erase_if(children_, [](const Child& c) {
        if (!Reaped(c.pid)) return false;
        if (c.pidfd >= 0) close(c.pidfd);
        return true;
      });
      fds.assign(1, {wake_fd_, POLLIN, 0});
      for (const Child& c : children_) {
        if (c.pidfd >= 0) fds.push_back({c.pidfd, POLLIN, 0});
        unopened |= c.pidfd < 0;
      }
    }
    if (poll(fds.data(), fds.size(), unopened ? 100 : -1) > 0 && (fds[0].revents & POLLIN)) {
      uint64_t count;
      (void)!read(wake_fd_, &count, sizeof count);
    }
  }
}

}  // namespace quorvex
