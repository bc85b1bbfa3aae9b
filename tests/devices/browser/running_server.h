// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The browser server on a thread of its own, as the controller runs it: poll() on its descriptors
// and an eventfd, until its deadline. The test reads what it received and drives it through
// Do(), which runs on the server's thread.

#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <ctime>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "devices/browser/browser_server.h"
#include "devices/browser/certificate_store.h"
#include "devices/browser/page_assets.h"
#include "support/temp_dir.h"

namespace quorvex {

// The steady clock, moved on by the test: the pairing's five minutes pass at once. Held still
// (Hold), it shows the server one instant however long the machine takes between two steps.
struct ShiftedClock final : Clock {
  SteadyClock steady;
  std::atomic<int64_t> shift_us{0};
  std::atomic<int64_t> held_us{-1};
  void Hold() { held_us = steady.Micros() + shift_us.load(); }
  void Release() { held_us = -1; }
  uint32_t Ticks() override { return static_cast<uint32_t>(Micros() / 1000); }
  void Sleep(uint32_t ms) override { steady.Sleep(ms); }
  int64_t Micros() override {
    const int64_t held = held_us.load();
    return held >= 0 ? held : steady.Micros() + shift_us.load();
  }
  void WaitUntil(Wakeup& wake, int64_t deadline) override {
    steady.WaitUntil(wake, deadline == kNoDeadline ? deadline : deadline - shift_us.load());
  }
};

class RunningServer {
 public:
  // Serves on `address` (any free port) under `names` besides the address.
  RunningServer(const std::string& address, std::vector<std::string> names = {})
      : pairing_(clock, dir_.File("config/phone_secret")) {
    files.certificate = dir_.File("config/phone.crt");
    files.key = dir_.File("config/phone.key");
    std::vector<std::string> hosts = names;
    hosts.insert(hosts.begin(), address);
    certificate = EnsureCertificate(files, address, {address}, names, std::time(nullptr));
    tls_ = std::make_unique<TlsContext>(files.certificate, files.key);
    BrowserServerHooks hooks;
    hooks.lines = [this](std::string_view bytes) {
      if (observe) observe(bytes);
      std::lock_guard lock(mutex_);
      received_.append(bytes);
    };
    hooks.phone_connected = [this](const std::string& from) {
      std::lock_guard lock(mutex_);
      connected_from_ = from;
      ++connections_;
    };
    hooks.phone_gone = [this] {
      std::lock_guard lock(mutex_);
      connected_from_.clear();
    };
    hooks.diagnostic = [this](const std::string& text) {
      std::lock_guard lock(mutex_);
      diagnostics_.push_back(text);
    };
    server_ = std::make_unique<BrowserServer>(clock, pairing_, BrowserPage(), hooks);
    error = server_->Listen(address, 0, *tls_, hosts);
    port_ = server_->Port();
    token = pairing_.NewToken();
    thread_ = std::thread([this] { Run(); });
  }
  ~RunningServer() {
    stop_ = true;
    Wake();
    thread_.join();
    close(wake_);
  }

  // Runs `work` on the server's thread and waits for it.
  void Do(const std::function<void(BrowserServer&, Pairing&)>& work) {
    std::promise<void> done;
    {
      std::lock_guard lock(mutex_);
      work_.push_back([&] {
        work(*server_, pairing_);
        done.set_value();
      });
    }
    Wake();
    done.get_future().wait();
  }
  std::string Received() {
    std::lock_guard lock(mutex_);
    return received_;
  }
  std::string ConnectedFrom() {
    std::lock_guard lock(mutex_);
    return connected_from_;
  }
  // How often a phone's link opened.
  int PhoneConnections() {
    std::lock_guard lock(mutex_);
    return connections_;
  }
  std::vector<std::string> Diagnostics() {
    std::lock_guard lock(mutex_);
    return diagnostics_;
  }
  unsigned Port() const { return port_; }
  std::string Url(const std::string& host) const {
    return "https://" + host + ":" + std::to_string(port_) + "/#t=" + token;
  }

  // Called on the server's thread with each batch of lines as it arrives; set before they come.
  std::function<void(std::string_view)> observe;
  // The times poll() returned, and the CPU time of the server's thread, so far.
  uint64_t Wakes() const { return wakes_.load(); }
  double CpuSeconds() const { return cpu_ns_.load() / 1e9; }

  ShiftedClock clock;
  CertificateFiles files;
  CertificateResult certificate;
  std::string error;
  std::string token;

 private:
  void Wake() {
    const uint64_t one = 1;
    (void)!write(wake_, &one, sizeof one);
  }
  void Run() {
    while (!stop_) {
      std::vector<pollfd> fds{{wake_, POLLIN, 0}};
      server_->AddDescriptors(fds);
      const int64_t deadline = server_->NextDeadline();
      int timeout = -1;
      if (deadline != kNoDeadline)
        timeout = static_cast<int>(std::max<int64_t>(0, (deadline - clock.Micros() + 999) / 1000));
      poll(fds.data(), fds.size(), timeout);
      ++wakes_;
      if (fds[0].revents) {
        uint64_t count;
        (void)!read(wake_, &count, sizeof count);
      }
      server_->Service(fds);
      std::vector<std::function<void()>> work;
      {
        std::lock_guard lock(mutex_);
        work.swap(work_);
      }
      for (auto& w : work) w();
      timespec cpu{};
      clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu);
      cpu_ns_ = int64_t{cpu.tv_sec} * 1'000'000'000 + cpu.tv_nsec;
    }
    server_->Close();
  }

  TempDir dir_;
  Pairing pairing_;
  std::unique_ptr<TlsContext> tls_;
  std::unique_ptr<BrowserServer> server_;
  int wake_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  std::atomic<bool> stop_{false};
  std::atomic<uint64_t> wakes_{0};
  std::atomic<int64_t> cpu_ns_{0};
  unsigned port_ = 0;
  std::thread thread_;
  std::mutex mutex_;  // guards what the hooks record and the work waiting; taken by both threads
  std::string received_;
  std::string connected_from_;
  int connections_ = 0;
  std::vector<std::string> diagnostics_;
  std::vector<std::function<void()>> work_;
};

}  // namespace quorvex
