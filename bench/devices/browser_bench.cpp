// SPDX-License-Identifier: GPL-3.0-or-later
// The phone's browser measured with Debian's headless Chromium on loopback: the time from a
// reading set through the DevTools protocol to its line at the server (median and p99, the
// sensor's 60 Hz included, as a phone has it), the server thread's CPU while the page sends 60
// samples a second, and the server's wake-ups while paired with the page hidden (frozen, as a
// phone's browser in the background). Prints its figures; never fails on them.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "devices/browser/chromium.h"
#include "devices/browser/running_server.h"
#include "support/wait_for.h"

using namespace quorvex;

namespace {

int64_t NowUs() {
  return std::chrono::duration_cast<std::chrono::microseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void Tilt(Chromium& chromium, const std::string& page, double x) {
  chromium.Call(
      "Emulation.setSensorOverrideReadings",
      {{"type", "accelerometer"}, {"reading", {{"xyz", {{"x", x}, {"y", 0}, {"z", 9.8}}}}}}, page);
}

}  // namespace

int main() {
  RunningServer server("127.0.0.7");
  std::mutex mutex;  // guards `arrived`; taken by the server's thread and by main
  std::vector<std::pair<std::string, int64_t>> arrived;
  server.observe = [&](std::string_view lines) {
    std::lock_guard lock(mutex);
    arrived.emplace_back(std::string(lines), NowUs());
  };
  Chromium chromium;
  const std::string page = chromium.NewPage();
  chromium.Call("Emulation.setSensorOverrideEnabled",
                {{"enabled", true}, {"type", "accelerometer"}}, page);
  chromium.Call("Emulation.setTouchEmulationEnabled", {{"enabled", true}, {"maxTouchPoints", 1}},
                page);
  Tilt(chromium, page, 0);
  chromium.Call("Page.navigate", {{"url", server.Url("127.0.0.7")}}, page);
  chromium.WaitFor(page, "!!document.getElementById('proceed-link')");
  chromium.Evaluate(page, "document.getElementById('details-button').click()");
  chromium.Evaluate(page, "document.getElementById('proceed-link').click()");
  if (!chromium.WaitFor(page,
                        "document.title === 'Quorvex' && document.readyState === 'complete'")) {
    std::fprintf(stderr, "the page did not load\n");
    return 1;
  }
  chromium.Tap(page, "#start");
  if (!chromium.WaitFor(page, "document.getElementById('link').textContent === 'Connected'")) {
    std::fprintf(stderr, "the page did not connect\n");
    return 1;
  }

  // Latency: each reading a new x (0.1 m/s² apart, as Chrome rounds), timed to its first line.
  std::vector<double> latencies_ms;
  for (int i = 1; i <= 300; ++i) {
    const double x = (i % 2 ? 1 : -1) * (0.5 + 0.1 * (i % 40));
    const std::string expected = "a 0 " + std::to_string(int(x * 288.9 / 9.80665)) + " ";
    {
      std::lock_guard lock(mutex);
      arrived.clear();
    }
    const int64_t sent = NowUs();
    Tilt(chromium, page, x);
    int64_t at = 0;
    WaitFor(5000, [&] {
      std::lock_guard lock(mutex);
      for (const auto& [lines, when] : arrived)
        if (lines.find(expected) != std::string::npos) {
          at = when;
          return true;
        }
      return false;
    });
    if (at) latencies_ms.push_back((at - sent) / 1000.0);
  }
  std::sort(latencies_ms.begin(), latencies_ms.end());
  if (!latencies_ms.empty())
    std::printf("reading to line at the server: median %.2f ms, p99 %.2f ms (%zu of 300)\n",
                latencies_ms[latencies_ms.size() / 2], latencies_ms[latencies_ms.size() * 99 / 100],
                latencies_ms.size());

  // CPU at the page's rate.
  const size_t before = server.Received().size();
  const double cpu_before = server.CpuSeconds();
  const uint64_t wakes_before = server.Wakes();
  std::this_thread::sleep_for(std::chrono::seconds(10));
  const double cpu = server.CpuSeconds() - cpu_before;
  const std::string received = server.Received().substr(before);
  const auto lines = std::count(received.begin(), received.end(), '\n');
  std::printf(
      "streaming: %.1f lines a second, server thread CPU %.3f %% of a core, %.1f wake-ups a "
      "second\n",
      lines / 10.0, cpu * 10.0, (server.Wakes() - wakes_before) / 10.0);

  // Hidden: the page frozen, as a phone's browser in the background.
  chromium.Call("Page.setWebLifecycleState", {{"state", "frozen"}}, page);
  std::this_thread::sleep_for(std::chrono::seconds(2));
  const uint64_t hidden_before = server.Wakes();
  const double hidden_cpu = server.CpuSeconds();
  std::this_thread::sleep_for(std::chrono::seconds(10));
  std::printf("page hidden: %.1f server wake-ups a second, CPU %.4f %% of a core\n",
              (server.Wakes() - hidden_before) / 10.0, (server.CpuSeconds() - hidden_cpu) * 10.0);
  return 0;
}
