// SPDX-License-Identifier: GPL-3.0-or-later
// The real program with the phone's browser as its device: paired from the QR code that its
// window shows, read by a camera's decoder from a picture of the X screen, with headless Chromium
// as the phone; the pointer read back from the X server. Everything on 127.0.0.x.

#include <gtest/gtest.h>
#include <openssl/sha.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

#include "support/accessible_texts.h"
// After the Qt headers: it brings Xlib.
#include "e2e/browser_program.h"
#include "support/wait_for.h"

// Xlib's macros must come after every C++ header that uses those words.
#include <X11/keysym.h>

#include "support/x_fake_input_watch.h"
#include "support/x_keyboard.h"

namespace quorvex {
namespace {

// A tilt of the phone by 30 degrees as the user sees its screen: the reaction to gravity in the
// screen's frame (x to the screen's right, y to its top), turned into the device's own axes for a
// screen turned by `angle`, as the browser reports it.
struct Reading {
  double x, y, z;
};
Reading TiltedOnScreen(double screen_x, double screen_y, int angle) {
  const double r = angle * 3.14159265358979 / 180;
  const double z = 8.5;
  return {screen_x * std::cos(r) + screen_y * std::sin(r),
          -screen_x * std::sin(r) + screen_y * std::cos(r), z};
}

class BrowserE2eTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!phone_.ok()) GTEST_SKIP() << "no Xvfb here";
    ASSERT_TRUE(texts_.ok()) << "no session bus (dbus-daemon)";
    for (const auto& [name, value] : texts_.Environment()) setenv(name.c_str(), value.c_str(), 1);
    display_ = XOpenDisplay(phone_.xvfb().display().c_str());
    ASSERT_NE(display_, nullptr);
    ASSERT_TRUE(watch_.ok()) << "no RECORD extension";
  }
  void TearDown() override {
    if (display_) XCloseDisplay(display_);
  }

  // The program started, its QR code read and the page paired: the page's session id.
  std::string StartAndPair(std::vector<std::string> arguments = {}) {
    if (!phone_.Start(std::move(arguments))) return "";
    url_ = phone_.PairingUrl();
    if (url_.empty()) return "";
    return phone_.Pair(url_);
  }

  bool StatusShows(const std::string& text) {
    return WaitFor(kPatientMs, [&] { return texts_.Shows(text); });
  }

  std::string Seen(const std::string& page = "") {
    std::string all = "\nwindow: ";
    for (const std::string& t : texts_.Texts()) all += "[" + t + "] ";
    if (!page.empty()) all += "\npage: " + phone_.PageState(page);
    return all + "\nstderr:\n" + phone_.program().Stderr();
  }

  // The page's pause button, tapped: the program's pause key.
  void TapPause(const std::string& page) { phone_.chromium().Tap(page, "#pause"); }
  bool PageShows(const std::string& page, const std::string& state) {
    return phone_.chromium().WaitFor(
        page, "document.getElementById('state').textContent === '" + state + "'");
  }

  // The first samples run the session: the program and the page say "running".
  void ExpectRunning(const std::string& page) {
    ASSERT_TRUE(StatusShows("Running...")) << Seen(page);
    EXPECT_TRUE(PageShows(page, "Running")) << Seen(page);
  }

  void ExpectStopped() {
    phone_.program().Signal(SIGTERM);
    int status = 0;
    ASSERT_TRUE(phone_.program().Ended(kPatientMs, &status)) << "the program did not end";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }

  BrowserProgram phone_{"127.0.0.36"};
  AccessibleTexts texts_{phone_.dir().File("bus")};
  Display* display_ = nullptr;
  XFakeInputWatch watch_{phone_.xvfb().display()};
  std::string url_;
};

// The mode, and what moves the pointer to the right in it, in the screen's frame: Mouse follows
// the tilt toward the user's right side; LFS mouse steers with the screen's top tipped away from
// the user.
struct ModeCase {
  const char* mode;
  double right_x, right_y;
  int right_beyond, left_below;
};

class BrowserModeE2eTest : public BrowserE2eTest, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(BrowserModeE2eTest, TheWindowsCodePairsThePageWhoseTiltMovesThePointerInBothOrientations) {
  const ModeCase& c = GetParam();
  const std::string page = StartAndPair({"--mode", c.mode});
  ASSERT_FALSE(page.empty()) << "url " << url_ << Seen();
  // The code holds the address chosen and a token of 128 bits.
  const std::string token = url_.substr(url_.find("#t=") + 3);
  EXPECT_EQ(token.size(), 32u) << url_;
  // The panel names the phone's address and counts its samples.
  EXPECT_TRUE(WaitFor(kPatientMs, [&] {
    return texts_.Find("Phone connected from 127.0.0.1, ").find(" samples a second") !=
           std::string::npos;
  })) << Seen(page);
  ExpectRunning(page);
  EXPECT_TRUE(phone_.chromium().WaitFor(
      page, std::string("document.getElementById('mode').textContent === '") + c.mode + "'"))
      << Seen(page);

  for (const int angle : {0, 90}) {
    SCOPED_TRACE("the screen turned by " + std::to_string(angle) + " degrees");
    phone_.Turn(page, angle);
    const Reading right = TiltedOnScreen(c.right_x, c.right_y, angle);
    ASSERT_TRUE(phone_.TiltSeen(page, right.x, right.y, right.z)) << Seen(page);
    EXPECT_TRUE(WaitFor(kPatientMs, [&] { return PointerX(display_) > c.right_beyond; }))
        << PointerX(display_) << Seen(page);
    const Reading left = TiltedOnScreen(-c.right_x, -c.right_y, angle);
    ASSERT_TRUE(phone_.TiltSeen(page, left.x, left.y, left.z)) << Seen(page);
    EXPECT_TRUE(WaitFor(kPatientMs, [&] { return PointerX(display_) < c.left_below; }))
        << PointerX(display_) << Seen(page);
  }
  ExpectStopped();
}

INSTANTIATE_TEST_SUITE_P(Modes, BrowserModeE2eTest,
                         ::testing::Values(ModeCase{"Mouse", -4.9, 0, 1000, 300},
                                           ModeCase{"LFS mouse", 0, -4.9, 900, 380}),
                         [](const auto& info) {
                           return std::string(info.param.mode) == "Mouse" ? "Mouse" : "LfsMouse";
                         });

TEST_F(BrowserE2eTest, SelectClicksBothPauseKeysPauseAndAHiddenPageStallsAndComesBack) {
  const std::string page = StartAndPair();
  ASSERT_FALSE(page.empty()) << "url " << url_ << Seen();
  ExpectRunning(page);
  Chromium& chromium = phone_.chromium();

  // SELECT is the left button in the Mouse mode: a tap presses and releases it.
  chromium.Tap(page, "#keys [data-code=\"167\"]");
  EXPECT_TRUE(WaitFor(kPatientMs, [&] { return watch_.Count(ButtonRelease) > 0; })) << Seen(page);
  EXPECT_EQ(watch_.Count(ButtonPress), watch_.Count(ButtonRelease)) << Seen(page);

  // The PC's pause key pauses, and the page says so; again, and both run.
  HitKey(display_, XK_p);
  EXPECT_TRUE(StatusShows("Paused!")) << Seen(page);
  EXPECT_TRUE(PageShows(page, "Paused")) << Seen(page);
  HitKey(display_, XK_p);
  ExpectRunning(page);
  // So does the page's pause button.
  TapPause(page);
  EXPECT_TRUE(StatusShows("Paused!")) << Seen(page);
  EXPECT_TRUE(PageShows(page, "Paused")) << Seen(page);
  TapPause(page);
  ExpectRunning(page);

  // Another tab in front: the page is hidden and sends nothing, and the program pauses after its
  // stall; the page shown again comes back on its own secret, and its samples resume the program.
  const std::string first =
      chromium.Call("Target.getTargetInfo", Json::object(), page)["targetInfo"]["targetId"];
  chromium.Call("Target.createTarget", {{"url", "about:blank"}});
  ASSERT_TRUE(chromium.WaitFor(page, "document.visibilityState === 'hidden'")) << Seen(page);
  EXPECT_TRUE(StatusShows("Paused!")) << Seen(page);
  EXPECT_TRUE(WaitFor(kPatientMs, [&] {
    return phone_.program().StderrCount("the phone went silent: paused") == 1;
  })) << Seen(page);
  chromium.Call("Target.activateTarget", {{"targetId", first}});
  ASSERT_TRUE(chromium.WaitFor(page, "document.visibilityState === 'visible'")) << Seen(page);
  ExpectRunning(page);
  EXPECT_EQ(chromium.Evaluate(page, "sessionStorage.getItem('quorvex.token')"), nullptr)
      << "the page came back with the pairing's code";
  ExpectStopped();
}

std::string HexSha256(const std::string& text) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest);
  std::string hex;
  char two[3];
  for (const unsigned char byte : digest) {
    std::snprintf(two, sizeof two, "%02x", byte);
    hex += two;
  }
  return hex;
}

int ModeOf(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
}

TEST_F(BrowserE2eTest, TheCertificateIsKeptAcrossStartsAndOnlyTheSecretsHashIsStored) {
  const std::string page = StartAndPair();
  ASSERT_FALSE(page.empty()) << "url " << url_ << Seen();
  ExpectRunning(page);
  const std::string certificate = phone_.ConfigFile("phone_certificate.pem");
  const std::string key = phone_.ConfigFile("phone_key.pem");
  const std::string hash_file = phone_.ConfigFile("phone_secret");
  EXPECT_EQ(ModeOf(key), 0600);
  EXPECT_EQ(ModeOf(hash_file), 0600);
  EXPECT_NE(ModeOf(certificate), -1);
  const Json secret = phone_.chromium().Evaluate(page, "localStorage.getItem('quorvex.secret')");
  ASSERT_TRUE(secret.is_string()) << Seen(page);
  const std::string phone_secret = secret.get<std::string>();
  const std::string token = url_.substr(url_.find("#t=") + 3);
  ASSERT_EQ(phone_secret.size(), 64u);
  ASSERT_EQ(token.size(), 32u);
  EXPECT_NE(FileText(hash_file).find(HexSha256(phone_secret)), std::string::npos);
  EXPECT_EQ(FileText(hash_file).find(phone_secret), std::string::npos);
  const std::string certificate_text = FileText(certificate);
  const std::string key_text = FileText(key);
  ExpectStopped();
  const std::string first_stderr = phone_.program().Stderr();

  // Started again: the same certificate and key, a new code, and the page comes back on its own
  // secret, without being paired again.
  ASSERT_TRUE(phone_.Start());
  const std::string second_url = phone_.PairingUrl();
  ASSERT_FALSE(second_url.empty()) << Seen(page);
  EXPECT_NE(second_url, url_);
  EXPECT_EQ(FileText(certificate), certificate_text);
  EXPECT_EQ(FileText(key), key_text);
  EXPECT_EQ(ModeOf(key), 0600);
  // The PC ended the link as it quit; the page tries again as it is shown again.
  EXPECT_TRUE(phone_.chromium().WaitFor(
      page, "document.getElementById('link').textContent === 'disconnected on the PC'"))
      << Seen(page);
  phone_.chromium().Evaluate(page, "document.dispatchEvent(new Event('visibilitychange')); 1");
  ASSERT_TRUE(phone_.chromium().WaitFor(
      page, "document.getElementById('link').textContent === 'Connected'"))
      << Seen(page);
  ExpectRunning(page);
  const std::string second_token = second_url.substr(second_url.find("#t=") + 3);
  ExpectStopped();

  // Neither the codes nor the secret reached stderr, with --verbose.
  for (const std::string& text : {first_stderr, phone_.program().Stderr()}) {
    EXPECT_NE(text.find("serving the phone's browser"), std::string::npos) << text;
    for (const std::string& hidden : {token, second_token, phone_secret})
      EXPECT_EQ(text.find(hidden), std::string::npos) << text;
  }
}

}  // namespace
}  // namespace quorvex
