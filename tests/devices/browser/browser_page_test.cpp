// SPDX-License-Identifier: GPL-3.0-or-later
// The page in a real browser: Debian's Chromium, headless, reaching the server on loopback
// addresses only. The virtual accelerometer and touches stand in for the phone.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "devices/browser/chromium.h"
#include "devices/browser/running_server.h"
#include "support/wait_for.h"

namespace quorvex {
namespace {

constexpr const char* kAddress = "127.0.0.7";
// The page and its deferred script have loaded.
constexpr const char* kPageReady =
    "document.title === 'Quorvex' && document.readyState === 'complete'";
// Counts the motion events that reach the page and keeps the last reading.
constexpr const char* kMotionCounter = R"JS(
window.motions = 0;
window.addEventListener('devicemotion', (e) => {
  ++window.motions;
  const g = e.accelerationIncludingGravity;
  window.reading = [g.x, g.y, g.z];
});
)JS";
// What the page holds, for a failure's message: whether it sends, by which way, and what waits.
constexpr const char* kPageState = R"JS(JSON.stringify({
  link: document.getElementById('link').textContent, visibility: document.visibilityState,
  motions: window.motions, reading: window.reading, started, fallback, refused, posting, batch: batch.length,
  socket: socket ? socket.readyState : null, opened}))JS";

struct BrowserPageTest : ::testing::Test {
  RunningServer server{kAddress, {"quorvex-pc.local"}};
  Chromium chromium{"MAP quorvex-pc.local 127.0.0.7, MAP rebind.test 127.0.0.7"};

  void SetUp() override { ASSERT_TRUE(server.error.empty()) << server.error; }

  // A page whose accelerometer the test sets, at `url`, past the certificate's warning as a user
  // goes past it: "Advanced", then "Proceed".
  std::string Open(const std::string& url, bool own_context = false,
                   const std::string& injected = "") {
    const std::string page = chromium.NewPage(own_context);
    chromium.Call("Emulation.setSensorOverrideEnabled",
                  {{"enabled", true}, {"type", "accelerometer"}}, page);
    Tilt(page, 0, 0, 9.8);
    chromium.Call("Emulation.setTouchEmulationEnabled", {{"enabled", true}, {"maxTouchPoints", 1}},
                  page);
    chromium.Call("Page.addScriptToEvaluateOnNewDocument",
                  {{"source", std::string(kMotionCounter) + injected}}, page);
    chromium.Call("Page.enable", Json::object(), page);
    chromium.Call("Page.navigate", {{"url", url}}, page);
    EXPECT_TRUE(chromium.WaitFor(page,
                                 "!!document.getElementById('proceed-link') || "
                                 "document.title === 'Quorvex'"));
    if (chromium.Evaluate(page, "!!document.getElementById('proceed-link')") == true) {
      chromium.Evaluate(page, "document.getElementById('details-button').click()");
      chromium.Evaluate(page, "document.getElementById('proceed-link').click()");
    }
    return page;
  }

  void Tilt(const std::string& page, double x, double y, double z) {
    chromium.Call(
        "Emulation.setSensorOverrideReadings",
        {{"type", "accelerometer"}, {"reading", {{"xyz", {{"x", x}, {"y", y}, {"z", z}}}}}}, page);
  }

  // Tilts a started page once its sensor runs, and waits until its motion events carry the new
  // reading: one set while the browser still starts the page's sensor may be lost.
  bool TiltStarted(const std::string& page, double x, double y, double z) {
    if (!chromium.WaitFor(page, "window.motions > 0")) return false;
    Tilt(page, x, y, z);
    char seen[160];
    std::snprintf(seen, sizeof seen,
                  "!!window.reading && Math.abs(reading[0] - %g) < 0.06 && "
                  "Math.abs(reading[1] - %g) < 0.06 && Math.abs(reading[2] - %g) < 0.06",
                  x, y, z);
    return chromium.WaitFor(page, seen);
  }

  bool Received(const std::string& text) {
    return WaitFor(60000, [&] { return server.Received().find(text) != std::string::npos; });
  }

  // The page's state and the server's side, for a failure's message.
  std::string Explain(const std::string& page) {
    Json state;
    try {
      state = chromium.Evaluate(page, kPageState);
    } catch (const std::runtime_error& e) {
      state = e.what();
    }
    const std::string received = server.Received();
    return "page " + state.dump() + "\nserver from " +
           ::testing::PrintToString(server.ConnectedFrom()) + ", " +
           std::to_string(received.size()) + " bytes, the last: " +
           ::testing::PrintToString(
               received.substr(received.size() - std::min<size_t>(received.size(), 120))) +
           "\ndiagnostics " + ::testing::PrintToString(server.Diagnostics());
  }
};

TEST_F(BrowserPageTest, PairsInASecureContextAndSendsSamplesAndKeys) {
  const std::string page = Open(server.Url(kAddress));
  ASSERT_TRUE(chromium.WaitFor(page, kPageReady));
  EXPECT_EQ(chromium.Evaluate(page, "window.isSecureContext"), true);
  EXPECT_EQ(chromium.Evaluate(page, "typeof DeviceMotionEvent"), "function");
  // The token left the address bar at once.
  EXPECT_EQ(chromium.Evaluate(page, "location.hash"), "");

  chromium.Tap(page, "#start");
  ASSERT_TRUE(
      chromium.WaitFor(page, "document.getElementById('link').textContent === 'Connected'"));
  EXPECT_FALSE(server.ConnectedFrom().empty());
  ASSERT_TRUE(TiltStarted(page, 4.9, -2.0, 9.8)) << Explain(page);
  // 1 g is 288.9 units; tilted right, the phone sends what a micro:bit tilted right sends.
  EXPECT_TRUE(Received("a 58 144 -288\r\n")) << Explain(page);

  chromium.Touch(page, "#keys [data-code=\"167\"]", true);
  EXPECT_TRUE(Received("k\xa7\r\n")) << Explain(page);
  chromium.Touch(page, "#keys [data-code=\"167\"]", false);
  EXPECT_TRUE(Received("K\xa7\r\n")) << Explain(page);

  server.Do([](BrowserServer& s, Pairing&) { s.SetPhoneState(false, "LFS mouse"); });
  EXPECT_TRUE(chromium.WaitFor(page,
                               "document.getElementById('state').textContent === 'Running' && "
                               "document.getElementById('mode').textContent === 'LFS mouse'"));
  server.Do([](BrowserServer& s, Pairing&) { s.SetPhoneState(true, "Mouse"); });
  EXPECT_TRUE(chromium.WaitFor(page, "document.getElementById('state').textContent === 'Paused'"));

  // Held sideways, the screen turned by 90 degrees: the same tilt toward the user's right, now
  // along the phone's length, steers the same way.
  chromium.Call("Emulation.setDeviceMetricsOverride",
                {{"width", 800},
                 {"height", 400},
                 {"deviceScaleFactor", 1},
                 {"mobile", true},
                 {"screenOrientation", {{"type", "landscapePrimary"}, {"angle", 90}}}},
                page);
  ASSERT_TRUE(TiltStarted(page, 0, -4.9, 9.8)) << Explain(page);
  EXPECT_TRUE(Received("a 0 144 -288\r\n")) << Explain(page);
  // The window's rotation turns the axes as the other devices' scripts do: with 0, a phone held
  // sideways as a wheel steers by the wheel's turn.
  server.Do([](BrowserServer& s, Pairing&) { s.SendToPhone("rotation 0"); });
  EXPECT_TRUE(Received("a -144 0 -288\r\n")) << Explain(page);

  // The page keeps its own secret; the PC only its hash.
  const Json secret = chromium.Evaluate(page, "localStorage.getItem('quorvex.secret')");
  ASSERT_TRUE(secret.is_string());
  EXPECT_EQ(secret.get<std::string>().size(), 64u);
  server.Do([&](BrowserServer&, Pairing& p) { EXPECT_TRUE(p.HasPhone()); });
}

TEST_F(BrowserPageTest, APageShownAgainComesBackWithItsSecretWithoutANewPairing) {
  const std::string page = Open(server.Url(kAddress));
  ASSERT_TRUE(chromium.WaitFor(page, kPageReady));
  chromium.Tap(page, "#start");
  ASSERT_TRUE(
      chromium.WaitFor(page, "document.getElementById('link').textContent === 'Connected'"));
  ASSERT_TRUE(Received("a 0 0 -288\r\n")) << Explain(page);
  // The link ends while the page is away (here the PC ends it), and the PC made a new code
  // meanwhile: the page comes back with its secret, not with the code it was opened with.
  server.Do([](BrowserServer& s, Pairing& p) {
    s.DisconnectPhone();
    p.NewToken();
  });
  EXPECT_TRUE(chromium.WaitFor(page,
                               "document.getElementById('link').textContent === "
                               "'disconnected on the PC'"));
  EXPECT_TRUE(server.ConnectedFrom().empty());
  for (const char* shown : {"document.dispatchEvent(new Event('visibilitychange'))",
                            "window.dispatchEvent(new PageTransitionEvent('pageshow'))"}) {
    const size_t before = server.Received().size();
    chromium.Evaluate(page, shown);
    EXPECT_TRUE(
        chromium.WaitFor(page, "document.getElementById('link').textContent === 'Connected'"))
        << shown;
    EXPECT_TRUE(WaitFor(60000, [&] { return !server.ConnectedFrom().empty(); })) << shown;
    // The link that came back carries the samples again.
    EXPECT_TRUE(WaitFor(60000, [&] { return server.Received().size() > before; })) << shown << "\n"
                                                                                   << Explain(page);
    server.Do([](BrowserServer& s, Pairing&) { s.DisconnectPhone(); });
    EXPECT_TRUE(chromium.WaitFor(page, "document.getElementById('link').className === 'refused'"));
  }
  EXPECT_EQ(server.PhoneConnections(), 3);
}

// The page's words once the PC refused it.
std::string RefusalShown(Chromium& chromium, const std::string& page) {
  chromium.WaitFor(page, "document.getElementById('link').className === 'refused'");
  const Json text = chromium.Evaluate(page, "document.getElementById('link').textContent");
  return text.is_string() ? text.get<std::string>() : "";
}

TEST_F(BrowserPageTest, RefusesWithThePagesWordsAndHoldsBackGuessing) {
  // The phone that paired first.
  const std::string first = Open(server.Url(kAddress));
  ASSERT_TRUE(chromium.WaitFor(first, kPageReady));
  chromium.Tap(first, "#start");
  ASSERT_TRUE(
      chromium.WaitFor(first, "document.getElementById('link').textContent === 'Connected'"));

  // A second phone with the same code, in a browser of its own.
  const std::string second = Open(server.Url(kAddress), true);
  ASSERT_TRUE(chromium.WaitFor(second, kPageReady));
  chromium.Tap(second, "#start");
  EXPECT_EQ(RefusalShown(chromium, second), "another phone is paired");

  // A wrong code, from a third; then the same address is held back before its code is looked at,
  // here as the page is shown again and tries once more. The server's clock stands still meanwhile:
  // the hold lasts one second, which a loaded machine may take between the two.
  const std::string url = server.Url(kAddress);
  const std::string wrong = url.substr(0, url.size() - 4) + "0000";
  const std::string third = Open(wrong, true);
  ASSERT_TRUE(chromium.WaitFor(third, kPageReady));
  server.clock.Hold();
  chromium.Tap(third, "#start");
  EXPECT_EQ(RefusalShown(chromium, third),
            "this code is not valid: scan the code that the PC shows");
  chromium.Evaluate(third,
                    "document.getElementById('link').className = ''; "
                    "window.dispatchEvent(new PageTransitionEvent('pageshow')); 1");
  EXPECT_EQ(RefusalShown(chromium, third), "too many wrong codes: wait a moment");
  server.clock.Release();

  // The first phone was never disturbed.
  EXPECT_EQ(chromium.Evaluate(first, "document.getElementById('link').textContent"), "Connected");
  for (const std::string& text : server.Diagnostics()) {
    EXPECT_EQ(text.find(server.token), std::string::npos) << text;
    EXPECT_EQ(text.find("0000"), std::string::npos) << text;
  }
}

TEST_F(BrowserPageTest, AnExpiredCodeSaysToScanTheNewOne) {
  server.clock.shift_us += int64_t{kTokenLifeMs} * 1000;
  const std::string page = Open(server.Url(kAddress));
  ASSERT_TRUE(chromium.WaitFor(page, kPageReady));
  chromium.Tap(page, "#start");
  EXPECT_EQ(RefusalShown(chromium, page), "this code has expired: scan the new one");
  server.Do([](BrowserServer&, Pairing& p) { EXPECT_FALSE(p.HasPhone()); });
}

TEST_F(BrowserPageTest, ANameThatWasNotPairedGetsNoPage) {
  // rebind.test resolves to the PC, as an attacker's name would after rebinding its DNS.
  const std::string page = Open("https://rebind.test:" + std::to_string(server.Port()) + "/");
  ASSERT_TRUE(chromium.WaitFor(
      page, "document.body && document.body.innerText.includes('does not answer')"));
  EXPECT_NE(chromium.Evaluate(page, "document.title"), "Quorvex");
  // The name paired beside the address is served.
  const std::string named = Open(server.Url("quorvex-pc.local"));
  EXPECT_TRUE(chromium.WaitFor(named, kPageReady));
}

// Records the calls that headless Chromium cannot show, and makes them succeed.
constexpr const char* kRecorder = R"JS(
window.calls = [];
DeviceMotionEvent.requestPermission = () => { calls.push('permission'); return Promise.resolve('granted'); };
navigator.vibrate = (ms) => { calls.push('vibrate ' + ms); return true; };
Object.defineProperty(navigator, 'wakeLock', { value: { request: (type) => { calls.push('wakelock ' + type); return Promise.resolve({}); } } });
Element.prototype.requestFullscreen = function () { calls.push('fullscreen'); return Promise.resolve(); };
)JS";

TEST_F(BrowserPageTest, StartAsksForTheSensorTheWakeLockAndFullscreenAndKeysVibrate) {
  const std::string page = Open(server.Url(kAddress), false, kRecorder);
  ASSERT_TRUE(chromium.WaitFor(page, kPageReady));
  chromium.Tap(page, "#start");
  ASSERT_TRUE(
      chromium.WaitFor(page, "document.getElementById('link').textContent === 'Connected'"));
  EXPECT_EQ(chromium.Evaluate(page, "[...new Set(calls)].sort().join(',')"),
            "fullscreen,permission,wakelock screen");
  chromium.Tap(page, "#keys [data-code=\"51\"]");
  EXPECT_TRUE(chromium.WaitFor(page, "calls.includes('vibrate 15')"));
  EXPECT_TRUE(Received("k3\r\n")) << Explain(page);
  EXPECT_TRUE(Received("K3\r\n")) << Explain(page);
  // Shown again (a page back from the background): the wake lock is asked for once more.
  chromium.Evaluate(page,
                    "calls = []; window.dispatchEvent(new PageTransitionEvent('pageshow', "
                    "{persisted: true})); 1");
  EXPECT_TRUE(chromium.WaitFor(page, "calls.includes('wakelock screen')"));
}

TEST_F(BrowserPageTest, WhereTheWebSocketCannotOpenTheLinesGoByHttps) {
  const std::string page =
      Open(server.Url(kAddress), false,
           "window.WebSocket = function () { throw new Error('refused by the browser'); };");
  ASSERT_TRUE(chromium.WaitFor(page, kPageReady));
  chromium.Tap(page, "#start");
  EXPECT_TRUE(chromium.WaitFor(
      page, "document.getElementById('link').textContent.startsWith('Sending by HTTPS requests')"));
  ASSERT_TRUE(TiltStarted(page, 4.9, -2.0, 9.8)) << Explain(page);
  EXPECT_TRUE(Received("a 58 144 -288\r\n")) << Explain(page);
  chromium.Tap(page, "#keys [data-code=\"167\"]");
  EXPECT_TRUE(Received("k\xa7\r\n")) << Explain(page);
  EXPECT_TRUE(Received("K\xa7\r\n")) << Explain(page);
  EXPECT_FALSE(server.ConnectedFrom().empty());
  // The secret came back in the first answer; what the PC says reaches the page too.
  EXPECT_TRUE(
      chromium.WaitFor(page, "(localStorage.getItem('quorvex.secret') || '').length === 64"));
  server.Do([](BrowserServer& s, Pairing&) { s.SetPhoneState(false, "Mouse"); });
  EXPECT_TRUE(chromium.WaitFor(page, "document.getElementById('state').textContent === 'Running'"));
}

// The first request that carries a key press gets no answer, as one lost on the way would.
constexpr const char* kFirstKeyUnanswered = R"JS(
window.WebSocket = function () { throw new Error('refused by the browser'); };
window.unanswered = 0;
const answered = window.fetch;
window.fetch = (url, init) => {
  if (window.unanswered === 0 && init.body.includes(0x6b)) {
    window.unanswered = 1;
    return new Promise((_, reject) => init.signal.addEventListener('abort', () => reject(init.signal.reason)));
  }
  return answered(url, init);
};
)JS";

TEST_F(BrowserPageTest, ARequestWithoutAnAnswerIsGivenUpAndItsKeysGoAgain) {
  const std::string page = Open(server.Url(kAddress), false, kFirstKeyUnanswered);
  ASSERT_TRUE(chromium.WaitFor(page, kPageReady));
  chromium.Tap(page, "#start");
  ASSERT_TRUE(Received("a 0 0 -288\r\n")) << Explain(page);
  chromium.Tap(page, "#keys [data-code=\"167\"]");
  ASSERT_TRUE(chromium.WaitFor(page, "window.unanswered === 1")) << Explain(page);
  // The samples after it arrive, and the key's press and release too.
  ASSERT_TRUE(TiltStarted(page, 4.9, -2.0, 9.8)) << Explain(page);
  EXPECT_TRUE(Received("a 58 144 -288\r\n")) << Explain(page);
  EXPECT_TRUE(Received("k\xa7\r\n")) << Explain(page);
  EXPECT_TRUE(Received("K\xa7\r\n")) << Explain(page);
  EXPECT_TRUE(chromium.WaitFor(page,
                               "document.getElementById('link').textContent === "
                               "'Sending by HTTPS requests (the WebSocket could not open)'"))
      << Explain(page);
}

}  // namespace
}  // namespace quorvex
