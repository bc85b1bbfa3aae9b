// SPDX-License-Identifier: GPL-3.0-or-later
// Takes the guide's picture of the page: opens a pairing URL in headless Chromium, in a phone's
// viewport, past the certificate's warning as a user goes past it, taps "Start" and writes the
// connected page to a PNG. Then it prints "connected" and keeps the page streaming until its
// standard input ends, so that the PC's window can be pictured with the phone connected.
// Without a URL it pairs with a server of its own on 127.0.0.61, running in "Mouse".
//
//   page_picture OUT.png [URL]
#include <openssl/evp.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>

#include "devices/browser/chromium.h"
#include "devices/browser/running_server.h"

namespace quorvex {
namespace {

// The page's own text once its link is up and the PC, its samples flowing, says that it runs.
constexpr const char* kConnected =
    "(() => { const t = (id) => document.getElementById(id).textContent;"
    " return (t('link') === 'Connected' || t('link').startsWith('Sending by HTTPS')) &&"
    " t('mode') !== '' && t('state') === 'Running'; })()";

std::string FromBase64(const std::string& text) {
  std::string bytes(text.size() / 4 * 3, '\0');
  const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(bytes.data()),
                                reinterpret_cast<const unsigned char*>(text.data()),
                                static_cast<int>(text.size()));
  if (n < 0) throw std::runtime_error("the screenshot is not base64");
  bytes.resize(static_cast<size_t>(n));
  // EVP_DecodeBlock counts the padding as bytes of zero.
  for (size_t i = text.size(); i > 0 && text[i - 1] == '='; --i) bytes.pop_back();
  return bytes;
}

int Run(const std::string& out, std::string url) {
  std::unique_ptr<RunningServer> server;
  if (url.empty()) {
    server = std::make_unique<RunningServer>("127.0.0.61");
    if (!server->error.empty()) throw std::runtime_error(server->error);
    server->Do([](BrowserServer& s, Pairing&) { s.SetPhoneState(false, "Mouse"); });
    url = server->Url("127.0.0.61");
  }
  // The pairing URL names the PC by its address: the browser reaches that address alone.
  Chromium chromium;
  const std::string page = chromium.NewPage();
  chromium.Call("Emulation.setSensorOverrideEnabled",
                {{"enabled", true}, {"type", "accelerometer"}}, page);
  // Held a little tilted toward the user's right, as in use.
  chromium.Call(
      "Emulation.setSensorOverrideReadings",
      {{"type", "accelerometer"}, {"reading", {{"xyz", {{"x", 2.0}, {"y", 1.5}, {"z", 9.5}}}}}},
      page);
  chromium.Call("Emulation.setTouchEmulationEnabled", {{"enabled", true}, {"maxTouchPoints", 1}},
                page);
  chromium.Call("Emulation.setDeviceMetricsOverride",
                {{"width", 360},
                 {"height", 640},
                 {"deviceScaleFactor", 1},
                 {"mobile", true},
                 {"screenOrientation", {{"type", "portraitPrimary"}, {"angle", 0}}}},
                page);
  chromium.Call("Page.navigate", {{"url", url}}, page);
  if (!chromium.WaitFor(
          page, "!!document.getElementById('proceed-link') || document.title === 'Quorvex'"))
    throw std::runtime_error("the page did not load");
  if (chromium.Evaluate(page, "!!document.getElementById('proceed-link')") == true) {
    chromium.Evaluate(page, "document.getElementById('details-button').click()");
    chromium.Evaluate(page, "document.getElementById('proceed-link').click()");
  }
  if (!chromium.WaitFor(page, "document.title === 'Quorvex' && document.readyState === 'complete'"))
    throw std::runtime_error("the page did not load past the warning");
  chromium.Tap(page, "#start");
  if (!chromium.WaitFor(page, kConnected))
    throw std::runtime_error(
        "the page did not connect: " +
        chromium.Evaluate(page, "document.getElementById('link').textContent").dump());
  const Json shot = chromium.Call("Page.captureScreenshot", {{"format", "png"}}, page);
  std::ofstream(out, std::ios::binary) << FromBase64(shot["data"].get<std::string>());
  std::cout << "connected" << std::endl;
  char byte;
  while (read(STDIN_FILENO, &byte, 1) > 0) {
  }
  return 0;
}

}  // namespace
}  // namespace quorvex

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    std::cerr << "usage: page_picture OUT.png [URL]\n";
    return 2;
  }
  try {
    return quorvex::Run(argv[1], argc == 3 ? argv[2] : "");
  } catch (const std::exception& e) {
    std::cerr << "page_picture: " << e.what() << "\n";
    return 1;
  }
}
