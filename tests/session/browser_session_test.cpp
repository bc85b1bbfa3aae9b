// SPDX-License-Identifier: GPL-3.0-or-later
// The session controller with the phone's browser as its device: a phone on loopback pairs over
// TLS and a WebSocket; its lines run the session, its silence pauses it as a stall, its samples
// coming back resume it, the page hears the state and the mode, and its leaving ends the link.
#include <gtest/gtest.h>

#include <ctime>
#include <memory>
#include <mutex>

#include "devices/browser/browser_transport.h"
#include "devices/browser/certificate_store.h"
#include "devices/browser/memory_stream.h"
#include "devices/browser/page_assets.h"
#include "devices/browser/tls_client.h"
#include "session/session_controller.h"
#include "support/fake_key_state.h"
#include "support/recording_backend.h"
#include "support/recording_diagnostics.h"
#include "support/recording_tone.h"
#include "support/temp_dir.h"
#include "support/wait_for.h"

namespace quorvex {
namespace {

constexpr const char* kAddress = "127.0.0.12";
constexpr int kLimitMs = 60000;

std::string Upgrade(unsigned port, const std::string& key) {
  return UpgradeRequest(std::string(kAddress) + ":" + std::to_string(port), key);
}

class BrowserSessionTest : public ::testing::Test {
 protected:
  TempDir dir;
  RecordingTone tone;
  RecordingBackend input;
  FakeKeyState keys;
  SteadyClock clock;
  RecordingDiagnostics diag;
  Pairing pairing{clock, dir.File("secret")};
  CertificateFiles files{dir.File("c.pem"), dir.File("k.pem")};
  std::unique_ptr<TlsContext> tls;
  BrowserTransport transport{clock, pairing, BrowserPage()};
  std::string token = pairing.NewToken();
  unsigned port = 0;
  std::mutex status_mutex;
  ControllerStatus last;  // guarded by status_mutex
  std::unique_ptr<SessionController> controller;

  void SetUp() override {
    EnsureCertificate(files, kAddress, {kAddress}, {}, std::time(nullptr));
    tls = std::make_unique<TlsContext>(files.certificate, files.key);
    ASSERT_EQ(transport.Server().Listen(kAddress, 0, *tls, {kAddress}), "");
    port = transport.Server().Port();
    ControllerSettings settings;
    settings.sound = false;
    settings.mode = 2;  // a user mode: the samples go to the rules, of which there are none
    settings.device_rules.device = DeviceKind::kBrowser;
    ControllerEnv env{tone, input, keys, diag, clock, [](int) {
                        ADD_FAILURE() << "a port was searched while the browser is the device";
                        return std::vector<std::string>{};
                      }};
    env.browser = &transport;
    controller = std::make_unique<SessionController>(std::move(env), settings,
                                                     [this](const ControllerStatus& status) {
                                                       std::lock_guard lock(status_mutex);
                                                       last = status;
                                                     });
    controller->Start();
  }
  void TearDown() override { controller.reset(); }

  ControllerStatus Status() {
    std::lock_guard lock(status_mutex);
    return last;
  }
  bool StateBecomes(LinkState state) {
    return WaitFor(kLimitMs, [&] { return Status().state == state; });
  }
  // Sends samples until the session runs.
  bool SamplesRun(TlsClient& phone) {
    return WaitFor(kLimitMs, [&] {
      phone.Send(ClientFrame(kBinaryFrame, "a 58 144 -288\r\n"));
      return Status().state == LinkState::kRunning;
    });
  }
};

TEST_F(BrowserSessionTest, ThePhonesLinesRunTheSessionItsSilenceStallsAndItsSamplesResume) {
  TlsClient phone(kAddress, port, "127.0.0.13");
  ASSERT_TRUE(phone.Handshake());
  ASSERT_TRUE(phone.Send(Upgrade(port, token)));
  ASSERT_NE(phone.ReadUntil("state ").find("secret "), std::string::npos);

  // Connected, waiting paused for the first samples, which run it.
  ASSERT_TRUE(StateBecomes(LinkState::kPaused));
  EXPECT_EQ(Status().port, "127.0.0.13");
  EXPECT_EQ(Status().device, "browser");
  ASSERT_TRUE(SamplesRun(phone));
  EXPECT_NE(phone.ReadUntil("state running").find("state running"), std::string::npos);
  EXPECT_TRUE(WaitFor(kLimitMs, [&] {
    phone.Send(ClientFrame(kBinaryFrame, "a 58 144 -288\r\n"));
    return Status().sample.x == 58 && Status().sample.z == -288;
  }));

  // Silence (the page hidden) pauses, with the page told; the samples coming back resume.
  ASSERT_TRUE(StateBecomes(LinkState::kPaused));
  EXPECT_NE(phone.ReadUntil("state paused").find("state paused"), std::string::npos);
  ASSERT_TRUE(SamplesRun(phone));

  // The mode's name reaches the page.
  controller->SetMode(1);
  EXPECT_NE(phone.ReadUntil("mode LFS mouse").find("mode LFS mouse"), std::string::npos);
  // And the window's rotation, which the page turns its axes by.
  controller->SetRotation(0);
  EXPECT_NE(phone.ReadUntil("rotation 0").find("rotation 0"), std::string::npos);

  // The user's pause on the PC holds against the samples.
  controller->TogglePause();
  ASSERT_TRUE(StateBecomes(LinkState::kPaused));
  for (int i = 0; i < 20; ++i) phone.Send(ClientFrame(kBinaryFrame, "a 1 2 3\r\n"));
  controller->SetMode(0);
  phone.ReadUntil("mode Mouse");  // the controller has taken the samples sent before
  EXPECT_EQ(Status().state, LinkState::kPaused);
  controller->TogglePause();
  ASSERT_TRUE(SamplesRun(phone));

  // The page's pause button sends the code it was told, the phone's Backspace with the keyboard
  // as the pause key: it pauses as the PC's key does, holding against the samples, and resumes.
  const std::string pause_button("k\x01\r\nK\x01\r\n");
  ASSERT_TRUE(phone.Send(ClientFrame(kBinaryFrame, pause_button)));
  ASSERT_TRUE(StateBecomes(LinkState::kPaused));
  for (int i = 0; i < 20; ++i) phone.Send(ClientFrame(kBinaryFrame, "a 1 2 3\r\n"));
  controller->SetMode(1);
  phone.ReadUntil("mode LFS mouse");
  EXPECT_EQ(Status().state, LinkState::kPaused);
  ASSERT_TRUE(phone.Send(ClientFrame(kBinaryFrame, pause_button)));
  ASSERT_TRUE(SamplesRun(phone));
}

TEST_F(BrowserSessionTest, ThePhoneLeavingEndsTheLinkAndItsSecretBringsItBack) {
  std::string secret;
  {
    TlsClient phone(kAddress, port, "127.0.0.13");
    ASSERT_TRUE(phone.Handshake());
    ASSERT_TRUE(phone.Send(Upgrade(port, token)));
    const std::string greeting = phone.ReadUntil("state ");
    const size_t at = greeting.find("secret ");
    ASSERT_NE(at, std::string::npos);
    secret = greeting.substr(at + 7, 64);
    ASSERT_TRUE(SamplesRun(phone));
    phone.Send(ClientFrame(kCloseFrame, std::string("\x03\xe8", 2)));
  }
  ASSERT_TRUE(WaitFor(kLimitMs, [&] {
    return Status().state != LinkState::kRunning && Status().state != LinkState::kPaused;
  }));
  EXPECT_EQ(Status().reason, LinkReason::kLinkLost);

  // The same phone comes back with its secret: no new pairing, and its samples run the session.
  TlsClient again(kAddress, port, "127.0.0.13");
  ASSERT_TRUE(again.Handshake());
  ASSERT_TRUE(again.Send(Upgrade(port, secret)));
  again.ReadUntil("state ");
  ASSERT_TRUE(SamplesRun(again));

  // Disconnect on the PC ends the link.
  controller->ToggleConnection("");
  ASSERT_TRUE(WaitFor(kLimitMs, [&] {
    return Status().state != LinkState::kRunning && Status().state != LinkState::kPaused;
  }));
}

}  // namespace
}  // namespace quorvex
