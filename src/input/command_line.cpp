#include "input/command_line.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <system_error>
#include <thread>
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

bool RunCommandLine(const std::string& text) {
  const auto words = SplitCommandLine(text);
  if (!words || words->empty()) return false;
  std::vector<char*> argv;
  for (const std::string& w : *words) argv.push_back(const_cast<char*>(w.c_str()));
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
  if (rc != 0) return false;

  try {
    std::thread([pid] {
      int status = 0;
      while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
    }).detach();
  } catch (const std::system_error&) {
    // No thread to wait for it: the child stays a zombie until this process ends.
  }
  return true;
}

}  // namespace quorvex
