// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The real program with the phone's browser as its device, under a private X server, and Debian's
// Chromium headless as the phone: the pairing URL is read back from the QR code in the window (a
// picture of the X screen read by zbarimg), opened past the certificate's warning as a user goes
// past it, and the page's accelerometer set through the DevTools protocol. The program listens on
// a loopback address only, and every process is stopped by its own id.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "devices/browser/chromium.h"
#include "support/run_program.h"
#include "support/running_program.h"
#include "support/temp_dir.h"
#include "support/wait_for.h"
#include "support/xvfb.h"

namespace quorvex {

// A port that nothing listens on at `address` now, picked by the system.
inline unsigned FreePort(const std::string& address) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in bound{};
  bound.sin_family = AF_INET;
  inet_pton(AF_INET, address.c_str(), &bound.sin_addr);
  socklen_t size = sizeof bound;
  unsigned port = 0;
  if (bind(fd, reinterpret_cast<sockaddr*>(&bound), sizeof bound) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &size) == 0)
    port = ntohs(bound.sin_port);
  close(fd);
  return port;
}

inline std::string FileText(const std::string& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

class BrowserProgram {
 public:
  // Listens on `address` at a free port.
  explicit BrowserProgram(const std::string& address)
      : address_(address), port_(FreePort(address)) {
    std::filesystem::create_directories(dir_.File("modes"));
    std::ofstream(dir_.File("conf.ini")) << "[Main]\r\nsound=0\r\n";
  }

  bool ok() const { return xvfb_.ok() && port_ != 0; }
  const Xvfb& xvfb() const { return xvfb_; }
  Chromium& chromium() { return chromium_; }
  RunningProgram& program() { return program_; }
  const TempDir& dir() const { return dir_; }
  std::string Listen() const { return address_ + ":" + std::to_string(port_); }
  // The files beside conf.ini that the phone's browser keeps.
  std::string ConfigFile(const std::string& name) const { return dir_.File(name); }

  bool Start(std::vector<std::string> arguments = {}) {
    std::vector<std::string> words = {"--verbose", "--config",         dir_.File("conf.ini"),
                                      "--modes",   dir_.File("modes"), "--device",
                                      "browser",   "--listen",         Listen()};
    words.insert(words.end(), arguments.begin(), arguments.end());
    return program_.Start(QUORVEX_EXE, words, xvfb_.display(), dir_.path.string());
  }

  // The URL that the window's QR code holds once it shows one for this address ("" when none
  // within `ms`): the X screen pictured and read as a phone's camera reads it.
  std::string PairingUrl(int ms = kPatientMs) {
    const std::string picture = dir_.File("screen.png");
    const std::string text = dir_.File("qr.txt");
    const std::string wanted = "https://" + Listen() + "/#t=";
    std::string url;
    WaitFor(ms, [&] {
      std::filesystem::remove(text);
      if (RunProgram(xvfb_.display(), {"import", "-window", "root", picture}) != 0) return false;
      RunShell({"sh", "-c", "exec zbarimg -q --raw \"$0\" > \"$1\"", picture, text});
      url = FileText(text);
      while (!url.empty() && (url.back() == '\n' || url.back() == '\r')) url.pop_back();
      return url.rfind(wanted, 0) == 0;
    });
    return url.rfind(wanted, 0) == 0 ? url : "";
  }

  // A page at `url` whose accelerometer the test sets, past the certificate's warning; it counts
  // its motion events and keeps the last reading (window.motions, window.reading).
  std::string OpenPage(const std::string& url) {
    const std::string page = chromium_.NewPage();
    chromium_.Call("Emulation.setSensorOverrideEnabled",
                   {{"enabled", true}, {"type", "accelerometer"}}, page);
    Tilt(page, 0, 0, 9.8);
    chromium_.Call("Emulation.setTouchEmulationEnabled", {{"enabled", true}, {"maxTouchPoints", 1}},
                   page);
    chromium_.Call("Page.addScriptToEvaluateOnNewDocument", {{"source", kMotionCounter}}, page);
    chromium_.Call("Page.enable", Json::object(), page);
    chromium_.Call("Page.navigate", {{"url", url}}, page);
    chromium_.WaitFor(page,
                      "!!document.getElementById('proceed-link') || document.title === 'Quorvex'");
    if (chromium_.Evaluate(page, "!!document.getElementById('proceed-link')") == true) {
      chromium_.Evaluate(page, "document.getElementById('details-button').click()");
      chromium_.Evaluate(page, "document.getElementById('proceed-link').click()");
    }
    return page;
  }

  // The page opened, started and connected: its session id, "" when it did not connect.
  std::string Pair(const std::string& url) {
    const std::string page = OpenPage(url);
    if (!chromium_.WaitFor(page,
                           "document.title === 'Quorvex' && document.readyState === 'complete'"))
      return "";
    chromium_.Tap(page, "#start");
    if (!chromium_.WaitFor(page, "document.getElementById('link').textContent === 'Connected'"))
      return "";
    return page;
  }

  void Tilt(const std::string& page, double x, double y, double z) {
    chromium_.Call(
        "Emulation.setSensorOverrideReadings",
        {{"type", "accelerometer"}, {"reading", {{"xyz", {{"x", x}, {"y", y}, {"z", z}}}}}}, page);
  }

  // Tilts a started page once its sensor runs and waits until its events carry the reading: one
  // set while the browser still starts the page's sensor may be lost.
  bool TiltSeen(const std::string& page, double x, double y, double z) {
    if (!chromium_.WaitFor(page, "window.motions > 0")) return false;
    Tilt(page, x, y, z);
    char seen[200];
    std::snprintf(seen, sizeof seen,
                  "!!window.reading && Math.abs(reading[0] - %g) < 0.06 && "
                  "Math.abs(reading[1] - %g) < 0.06 && Math.abs(reading[2] - %g) < 0.06",
                  x, y, z);
    return chromium_.WaitFor(page, seen);
  }

  // Held as a phone held upright (0) or sideways like a steering wheel (90).
  void Turn(const std::string& page, int angle) {
    const bool sideways = angle == 90 || angle == 270;
    chromium_.Call(
        "Emulation.setDeviceMetricsOverride",
        {{"width", sideways ? 800 : 400},
         {"height", sideways ? 400 : 800},
         {"deviceScaleFactor", 1},
         {"mobile", true},
         {"screenOrientation",
          {{"type", sideways ? "landscapePrimary" : "portraitPrimary"}, {"angle", angle}}}},
        page);
  }

  // The page's state for a failure's message.
  std::string PageState(const std::string& page) {
    try {
      return chromium_
          .Evaluate(page,
                    "JSON.stringify({link: document.getElementById('link').textContent, "
                    "state: document.getElementById('state').textContent, mode: "
                    "document.getElementById('mode').textContent, visibility: "
                    "document.visibilityState, motions: window.motions, reading: window.reading})")
          .dump();
    } catch (const std::runtime_error& e) {
      return e.what();
    }
  }

  static constexpr const char* kMotionCounter = R"JS(
window.motions = 0;
window.addEventListener('devicemotion', (e) => {
  ++window.motions;
  const g = e.accelerationIncludingGravity;
  window.reading = [g.x, g.y, g.z];
});
)JS";

 private:
  // Runs `words` to its end, waited for by its process id; its exit status, -1 when it failed.
  static int RunShell(std::vector<std::string> words) {
    std::vector<char*> argv = ArgvOf(words);
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
  }

  Xvfb xvfb_{1280, 1024};
  TempDir dir_;
  std::string address_;
  unsigned port_;
  Chromium chromium_;
  RunningProgram program_;
};

}  // namespace quorvex
