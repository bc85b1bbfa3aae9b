// SPDX-License-Identifier: GPL-3.0-or-later
// The real program with the phone's browser as its device, under Xvfb, paired by headless Chromium
// from the window's QR code on 127.0.0.37. Prints: the time from a reading set through the
// DevTools protocol to the pointer's move at the X server (median, p99), the program's CPU and
// wake-ups while the page sends its 60 samples a second, and its wake-ups by thread while paired
// with the page hidden. Figures only: it fails only when it cannot pair.

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "e2e/browser_program.h"
#include "support/x_keyboard.h"

namespace quorvex {
namespace {

using Steady = std::chrono::steady_clock;

double MsSince(Steady::time_point start) {
  return std::chrono::duration<double, std::milli>(Steady::now() - start).count();
}

void SleepUs(long us) {
  const timespec t{0, us * 1000};
  nanosleep(&t, nullptr);
}

// Each thread of `pid` by name: its run time in ns and its context switches so far.
struct ThreadUse {
  double cpu_ns = 0;
  double switches = 0;
};
std::map<std::string, ThreadUse> UseOf(pid_t pid) {
  std::map<std::string, ThreadUse> use;
  const std::string task = "/proc/" + std::to_string(pid) + "/task";
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(task, error)) {
    const std::string dir = entry.path().string();
    std::string name = FileText(dir + "/comm");
    while (!name.empty() && name.back() == '\n') name.pop_back();
    ThreadUse& u = use[name];
    u.cpu_ns += std::atof(FileText(dir + "/schedstat").c_str());
    const std::string status = FileText(dir + "/status");
    for (const char* key : {"voluntary_ctxt_switches:", "nonvoluntary_ctxt_switches:"}) {
      const size_t at = status.find(std::string("\n") + key);
      if (at != std::string::npos)
        u.switches += std::atof(status.c_str() + at + 1 + std::string(key).size());
    }
  }
  return use;
}

// The use by thread over `seconds`, printed a second each; the totals.
ThreadUse Measure(pid_t pid, int seconds, const char* what) {
  const auto before = UseOf(pid);
  std::this_thread::sleep_for(std::chrono::seconds(seconds));
  const auto after = UseOf(pid);
  ThreadUse total;
  std::printf("%s, by thread (CPU %% of a core, wake-ups a second):\n", what);
  for (const auto& [name, use] : after) {
    const auto found = before.find(name);
    const ThreadUse was = found == before.end() ? ThreadUse{} : found->second;
    const double cpu = (use.cpu_ns - was.cpu_ns) / 1e9 / seconds * 100;
    const double wakes = (use.switches - was.switches) / seconds;
    total.cpu_ns += cpu;
    total.switches += wakes;
    if (cpu >= 0.005 || wakes >= 0.05)
      std::printf("  %-16s %7.3f %%  %7.1f\n", name.c_str(), cpu, wakes);
  }
  std::printf("  %-16s %7.3f %%  %7.1f\n", "all", total.cpu_ns, total.switches);
  return total;
}

int Run() {
  BrowserProgram phone("127.0.0.37");
  if (!phone.ok()) return std::fprintf(stderr, "no Xvfb\n"), 1;
  Display* display = XOpenDisplay(phone.xvfb().display().c_str());
  if (!display || !phone.Start()) return std::fprintf(stderr, "the program did not start\n"), 1;
  const std::string url = phone.PairingUrl();
  const std::string page = url.empty() ? "" : phone.Pair(url);
  if (page.empty())
    return std::fprintf(stderr, "no pairing\n%s", phone.program().Stderr().c_str()), 1;
  Chromium& chromium = phone.chromium();
  if (!chromium.WaitFor(page, "document.getElementById('state').textContent === 'Running'"))
    return std::fprintf(stderr, "the program did not run\n"), 1;
  const pid_t pid = phone.program().pid();

  // A reading set, to the pointer's first move its way: the phone tilted by 2 m/s^2 along the
  // screen's width to one side and then the other, each held for 200 ms after the pointer turned.
  std::vector<double> latencies;
  constexpr int kSteps = 100;
  phone.Tilt(page, -2.0, 0, 9.6);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  for (int step = 0; step < kSteps; ++step) {
    const bool to_left = step % 2 == 0;  // the pointer moves right now; next it turns left
    int last = PointerX(display);
    const auto start = Steady::now();
    phone.Tilt(page, to_left ? 2.0 : -2.0, 0, 9.6);
    bool turned = false;
    while (!turned && MsSince(start) < 5000) {
      const int x = PointerX(display);
      turned = to_left ? x < last : x > last;
      last = x;
      if (!turned) SleepUs(250);
    }
    if (turned) latencies.push_back(MsSince(start));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  std::sort(latencies.begin(), latencies.end());
  if (!latencies.empty())
    std::printf(
        "reading to the pointer's move at the X server: median %.1f ms, p99 %.1f ms (%zu of "
        "%d)\n",
        latencies[latencies.size() / 2], latencies[latencies.size() * 99 / 100], latencies.size(),
        kSteps);

  // Streaming: the page sends at its sensor's rate; the pointer follows a still tilt.
  const double motions_before = chromium.Evaluate(page, "window.motions").get<double>();
  const auto streaming_start = Steady::now();
  Measure(pid, 10, "the page streaming");
  const double motions = chromium.Evaluate(page, "window.motions").get<double>() - motions_before;
  std::printf("  the page's samples: %.1f a second\n", motions / (MsSince(streaming_start) / 1000));

  // Hidden: another tab in front, the link open and silent; the program paused by the stall.
  chromium.Call("Target.createTarget", {{"url", "about:blank"}});
  chromium.WaitFor(page, "document.visibilityState === 'hidden'");
  chromium.WaitFor(page, "document.getElementById('state').textContent === 'Paused'");
  std::this_thread::sleep_for(std::chrono::seconds(2));
  Measure(pid, 10, "paired, the page hidden");
  XCloseDisplay(display);
  phone.program().Signal(SIGTERM);
  int status = 0;
  phone.program().Ended(kPatientMs, &status);
  return 0;
}

}  // namespace
}  // namespace quorvex

int main() {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  return quorvex::Run();
}
