// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Debian's Chromium, headless, driven through its DevTools protocol over --remote-debugging-pipe
// (fd 3 takes our commands, fd 4 gives the answers and events, each message ended by a NUL).
// Its host resolver maps the test's names to loopback and every other name to nothing, and the
// flags keep it from calling home, so it reaches nothing outside the machine. Stopped by its
// process id.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <deque>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/spawn_arguments.h"
#include "support/temp_dir.h"

namespace quorvex {

using Json = nlohmann::json;

class Chromium {
 public:
  // `resolver_rules`: the --host-resolver-rules before the last ones: every other name to
  // nothing, loopback addresses left as they are.
  explicit Chromium(const std::string& resolver_rules = "") {
    int to_child[2], from_child[2];
    if (pipe2(to_child, O_CLOEXEC) != 0 || pipe2(from_child, O_CLOEXEC) != 0)
      throw std::runtime_error("pipe");
    std::vector<std::string> words = {
        "chromium",
        "--headless",
        "--remote-debugging-pipe",
        "--user-data-dir=" + profile_.path.string(),
        "--no-first-run",
        "--no-default-browser-check",
        "--disable-background-networking",
        "--disable-component-update",
        "--disable-sync",
        "--disable-quic",
        "--disable-domain-reliability",
        "--disable-breakpad",
        "--disable-gpu",
        "--metrics-recording-only",
        "--password-store=basic",
        "--use-mock-keychain",
        "--host-resolver-rules=" + resolver_rules + (resolver_rules.empty() ? "" : ", ") +
            "MAP * ~NOTFOUND, EXCLUDE 127.0.0.*",
        "about:blank",
    };
    if (geteuid() == 0) words.insert(words.begin() + 1, "--no-sandbox");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, to_child[0], 3);
    posix_spawn_file_actions_adddup2(&actions, from_child[1], 4);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, log_.File("stderr").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<char*> argv = ArgvOf(words);
    std::vector<std::string> env = EnvironmentWith({});
    std::vector<char*> envp = ArgvOf(env);
    const int spawned =
        posix_spawnp(&pid_, "chromium", &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(to_child[0]);
    close(from_child[1]);
    to_ = to_child[1];
    from_ = from_child[0];
    if (spawned != 0) throw std::runtime_error("cannot start chromium");
  }

  ~Chromium() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    close(to_);
    close(from_);
  }
  Chromium(const Chromium&) = delete;
  Chromium& operator=(const Chromium&) = delete;

  // Sends a command and waits for its answer; throws on an error answer.
  Json Call(const std::string& method, Json params = Json::object(),
            const std::string& session = "") {
    const int id = ++last_id_;
    Json message = {{"id", id}, {"method", method}, {"params", std::move(params)}};
    if (!session.empty()) message["sessionId"] = session;
    std::string bytes = message.dump();
    bytes.push_back('\0');
    for (size_t done = 0; done < bytes.size();) {
      const ssize_t n = write(to_, bytes.data() + done, bytes.size() - done);
      if (n <= 0) throw std::runtime_error("chromium's pipe closed");
      done += static_cast<size_t>(n);
    }
    for (;;) {
      Json answer = Next(120000);
      if (answer.contains("id") && answer["id"] == id) {
        if (answer.contains("error"))
          throw std::runtime_error(method + ": " + answer["error"].dump());
        return answer["result"];
      }
      events_.push_back(std::move(answer));
    }
  }

  // A new page in its own browser context (its own storage: another phone), attached; its
  // session id.
  std::string NewPage(bool own_context = false) {
    Json params = {{"url", "about:blank"}};
    if (own_context)
      params["browserContextId"] = Call("Target.createBrowserContext")["browserContextId"];
    const std::string target = Call("Target.createTarget", params)["targetId"];
    return Call("Target.attachToTarget", {{"targetId", target}, {"flatten", true}})["sessionId"];
  }

  // The value of a JavaScript expression in the page (promises awaited); null on an exception.
  Json Evaluate(const std::string& session, const std::string& expression) {
    const Json result = Call(
        "Runtime.evaluate",
        {{"expression", expression}, {"returnByValue", true}, {"awaitPromise", true}}, session);
    if (result.contains("exceptionDetails")) return nullptr;
    return result["result"].value("value", Json());
  }

  // Polls `expression` until it is true, at most `ms`.
  bool WaitFor(const std::string& session, const std::string& expression, int ms = 60000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
      try {
        if (Evaluate(session, expression) == true) return true;
      } catch (const std::runtime_error&) {
        // The page is between documents: ask again.
      }
      DrainFor(50);
    }
    return false;
  }

  // A finger on the element's middle (`down`), or lifted.
  void Touch(const std::string& session, const std::string& selector, bool down) {
    const auto [x, y] = Middle(session, selector);
    Json points = Json::array();
    if (down) points.push_back({{"x", x}, {"y", y}, {"id", 1}});
    Call("Input.dispatchTouchEvent",
         {{"type", down ? "touchStart" : "touchEnd"}, {"touchPoints", points}}, session);
  }

  // A finger down and up again: a tap, which the page takes as a click.
  void Tap(const std::string& session, const std::string& selector) {
    Touch(session, selector, true);
    Touch(session, selector, false);
  }

  const std::string StderrPath() const { return log_.File("stderr"); }

 private:
  std::pair<double, double> Middle(const std::string& session, const std::string& selector) {
    const Json box = Evaluate(session, "(() => { const r = document.querySelector('" + selector +
                                           "').getBoundingClientRect(); return [r.x + r.width / 2, "
                                           "r.y + r.height / 2]; })()");
    if (!box.is_array()) throw std::runtime_error("no element " + selector);
    return {box[0].get<double>(), box[1].get<double>()};
  }

  // Reads events for `ms`, keeping them.
  void DrainFor(int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                            end - std::chrono::steady_clock::now())
                            .count();
      if (left <= 0) return;
      pollfd p{from_, POLLIN, 0};
      if (poll(&p, 1, static_cast<int>(left)) <= 0) return;
      Fill();
      while (HasMessage()) events_.push_back(Take());
      while (events_.size() > 1000) events_.pop_front();
    }
  }

  Json Next(int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!HasMessage()) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                            end - std::chrono::steady_clock::now())
                            .count();
      pollfd p{from_, POLLIN, 0};
      if (left <= 0 || poll(&p, 1, static_cast<int>(left)) <= 0)
        throw std::runtime_error("chromium did not answer");
      Fill();
    }
    return Take();
  }

  void Fill() {
    char buffer[65536];
    const ssize_t n = read(from_, buffer, sizeof buffer);
    if (n <= 0) throw std::runtime_error("chromium's pipe closed");
    in_.append(buffer, static_cast<size_t>(n));
  }
  bool HasMessage() const { return in_.find('\0') != std::string::npos; }
  Json Take() {
    const size_t end = in_.find('\0');
    Json message = Json::parse(in_.substr(0, end));
    in_.erase(0, end + 1);
    return message;
  }

  TempDir profile_;
  TempDir log_;
  pid_t pid_ = -1;
  int to_ = -1, from_ = -1;
  int last_id_ = 0;
  std::string in_;
  std::deque<Json> events_;
};

}  // namespace quorvex
