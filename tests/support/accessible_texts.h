// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The texts that a program's window shows, read from outside the program through the desktop's
// accessibility bus (AT-SPI), as a screen reader reads them: the status line's "Paused!", the
// readout's "40 samples/s, 1.20 ms". A private session bus is started for the test, in a
// folder of its own (the accessibility bus that it starts on demand puts its socket there); a Qt
// program started with Environment() registers its window on it. Stopped by process id: the
// accessibility bus's launcher, then the session bus. ok() is false when no bus could start.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusVariant>
#include <QString>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

extern char** environ;

namespace quorvex {

class AccessibleTexts {
 public:
  // `folder`: where the buses keep their sockets; it must outlive this object.
  explicit AccessibleTexts(const std::string& folder) {
    if (QCoreApplication::instance() == nullptr) {
      static int argc = 1;
      static char name[] = "test";
      static char* argv[] = {name, nullptr};
      static QCoreApplication app(argc, argv);
    }
    std::filesystem::create_directories(folder + "/run");
    // The bus prints its address on a pipe once it listens; a loaded machine may take long.
    int address_pipe[2];
    if (pipe2(address_pipe, O_CLOEXEC) != 0) return;
    std::vector<std::string> words = {"dbus-daemon", "--session", "--nofork", "--print-address=3"};
    std::vector<std::string> env_words = {"HOME=" + folder, "XDG_RUNTIME_DIR=" + folder + "/run"};
    for (char** e = environ; *e; ++e) {
      const std::string word = *e;
      const std::string name = word.substr(0, word.find('='));
      if (name != "HOME" && name != "XDG_RUNTIME_DIR" && name != "DBUS_SESSION_BUS_ADDRESS") {
        env_words.push_back(word);
      }
    }
    std::vector<char*> argv, envp;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    for (std::string& w : env_words) envp.push_back(w.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, address_pipe[1], 3);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    const std::string log = folder + "/bus.log";
    posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_CREAT, 0600);
    const bool spawned =
        posix_spawnp(&bus_pid_, "dbus-daemon", &actions, nullptr, argv.data(), envp.data()) == 0;
    posix_spawn_file_actions_destroy(&actions);
    close(address_pipe[1]);
    if (!spawned) {
      bus_pid_ = -1;
      close(address_pipe[0]);
      return;
    }
    address_ = ReadLine(address_pipe[0], 60000);
    close(address_pipe[0]);
    if (address_.empty()) return;
    session_ = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(
        QString::fromStdString(address_), QStringLiteral("quorvex-test-session")));
    ok_ = session_->isConnected();
  }

  ~AccessibleTexts() {
    // The accessibility bus's registry and launcher were started on demand by the buses; they
    // go first, each by its own id, which the buses tell.
    pid_t registry = -1;
    if (a11y_) {
      QDBusReply<uint> pid =
          a11y_->interface()->servicePid(QStringLiteral("org.a11y.atspi.Registry"));
      if (pid.isValid()) registry = pid_t(pid.value());
      a11y_.reset();
    }
    if (session_) {
      QDBusReply<uint> launcher = session_->interface()->servicePid(QStringLiteral("org.a11y.Bus"));
      if (launcher.isValid()) Stop(pid_t(launcher.value()));
      Stop(registry);
      session_.reset();
      QDBusConnection::disconnectFromBus(QStringLiteral("quorvex-test-session"));
      QDBusConnection::disconnectFromBus(QStringLiteral("quorvex-test-a11y"));
    }
    if (bus_pid_ > 0) {
      kill(bus_pid_, SIGTERM);
      waitpid(bus_pid_, nullptr, 0);
    }
  }
  AccessibleTexts(const AccessibleTexts&) = delete;
  AccessibleTexts& operator=(const AccessibleTexts&) = delete;

  bool ok() const { return ok_; }

  // The words to put into the program's environment (setenv before it starts).
  std::vector<std::pair<std::string, std::string>> Environment() const {
    return {{"DBUS_SESSION_BUS_ADDRESS", address_}, {"QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1"}};
  }

  // The name of every accessible object of every program on the bus: a label's text, a button's
  // caption. Empty while no program has registered.
  std::vector<std::string> Texts() {
    std::vector<std::string> texts;
    if (!ConnectA11y()) return texts;
    // Every client of the bus but the bus and the registry is a program with a window.
    QDBusReply<QStringList> names = a11y_->interface()->registeredServiceNames();
    if (!names.isValid()) return texts;
    for (const QString& name : names.value()) {
      if (!name.startsWith(QLatin1Char(':'))) continue;
      Walk(name, QStringLiteral("/org/a11y/atspi/accessible/root"), 0, &texts);
    }
    return texts;
  }

  // Whether some text of the window is `text` exactly.
  bool Shows(const std::string& text) {
    for (const std::string& t : Texts()) {
      if (t == text) return true;
    }
    return false;
  }

  // The first text that contains `part`; empty when there is none.
  std::string Find(const std::string& part) {
    for (const std::string& t : Texts()) {
      if (t.find(part) != std::string::npos) return t;
    }
    return {};
  }

 private:
  // The first line written to `fd` within `ms`, without its line end; empty when none came whole.
  static std::string ReadLine(int fd, int ms) {
    std::string line;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          end - std::chrono::steady_clock::now());
      pollfd p{fd, POLLIN, 0};
      if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0) return {};
      char c;
      if (read(fd, &c, 1) != 1) return {};
      if (c == '\n') return line;
      line.push_back(c);
    }
  }

  static void Stop(pid_t pid) {
    if (pid <= 0 || kill(pid, SIGTERM) != 0) return;
    for (int i = 0; i < 250 && kill(pid, 0) == 0; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }

  bool ConnectA11y() {
    if (a11y_ && a11y_->isConnected()) return true;
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
        QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress"));
    QDBusReply<QString> address = session_->call(call, QDBus::Block, 5000);
    if (!address.isValid()) return false;
    a11y_ = std::make_unique<QDBusConnection>(
        QDBusConnection::connectToBus(address.value(), QStringLiteral("quorvex-test-a11y")));
    return a11y_->isConnected();
  }

  void Walk(const QString& service, const QString& path, int depth,
            std::vector<std::string>* texts) {
    if (depth > 30) return;
    QDBusMessage get = QDBusMessage::createMethodCall(
        service, path, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << QStringLiteral("org.a11y.atspi.Accessible") << QStringLiteral("Name");
    QDBusMessage name = a11y_->call(get, QDBus::Block, 2000);
    if (name.type() == QDBusMessage::ReplyMessage && !name.arguments().isEmpty()) {
      const QString text = name.arguments().first().value<QDBusVariant>().variant().toString();
      if (!text.isEmpty()) texts->push_back(text.toStdString());
    }
    QDBusMessage children_call = QDBusMessage::createMethodCall(
        service, path, QStringLiteral("org.a11y.atspi.Accessible"), QStringLiteral("GetChildren"));
    QDBusMessage children = a11y_->call(children_call, QDBus::Block, 2000);
    if (children.type() != QDBusMessage::ReplyMessage || children.arguments().isEmpty()) return;
    const QDBusArgument list = children.arguments().first().value<QDBusArgument>();
    std::vector<std::pair<QString, QString>> refs;
    list.beginArray();
    while (!list.atEnd()) {
      QString child_service;
      QDBusObjectPath child_path;
      list.beginStructure();
      list >> child_service >> child_path;
      list.endStructure();
      refs.emplace_back(child_service, child_path.path());
    }
    list.endArray();
    for (const auto& [child_service, child_path] : refs) {
      if (child_service == service) Walk(child_service, child_path, depth + 1, texts);
    }
  }

  pid_t bus_pid_ = -1;
  std::string address_;
  std::unique_ptr<QDBusConnection> session_;
  std::unique_ptr<QDBusConnection> a11y_;
  bool ok_ = false;
};

}  // namespace quorvex
