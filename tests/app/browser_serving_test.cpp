// SPDX-License-Identifier: GPL-3.0-or-later
// The phone's browser's server as the session controller runs it, joined as the program joins it:
// it listens only while the browser is the device chosen, on the address chosen (loopback
// addresses stand in for the PC's LAN), with a fresh code at each pairing; Disconnect and Forget
// end the phone's link, Forget for good; a serial device gives way when the browser is chosen.
#include "app/browser_serving.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>

#include "devices/browser/listed_addresses.h"
#include "devices/browser/tls_client.h"
#include "session/session_controller.h"
#include "support/fake_key_state.h"
#include "support/plain_stream_device.h"
#include "support/recording_backend.h"
#include "support/recording_diagnostics.h"
#include "support/recording_tone.h"
#include "support/temp_dir.h"
#include "support/wait_for.h"

namespace quorvex {
namespace {

constexpr int kLimitMs = 60000;
constexpr const char* kFirst = "127.0.0.31";
constexpr const char* kSecond = "127.0.0.32";
constexpr const char* kPhone = "127.0.0.33";

// How many of this process's descriptors are open on `path` (after its symlinks).
int OpenOn(const std::string& path) {
  char real[PATH_MAX];
  if (!realpath(path.c_str(), real)) return 0;
  int count = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code ec;
    if (std::filesystem::read_symlink(entry.path(), ec) == real) ++count;
  }
  return count;
}

class BrowserServingTest : public ::testing::Test {
 protected:
  TempDir dir;
  RecordingTone tone;
  RecordingBackend input;
  FakeKeyState keys;
  SteadyClock clock;
  RecordingDiagnostics diag;
  BrowserDevice browser{clock, dir.path.string(), {}};
  ListedAddresses addresses{{kFirst, kSecond}};
  std::vector<std::string> ports;
  std::mutex mutex;
  ControllerStatus last;               // guarded by mutex
  std::vector<PairingStart> pairings;  // guarded by mutex
  BrowserServing serving{browser, addresses, diag, {"", 0}, [this](const PairingStart& start) {
                           std::lock_guard lock(mutex);
                           pairings.push_back(start);
                         }};
  std::unique_ptr<SessionController> controller;

  void Start(const std::string& device) {
    ControllerSettings settings;
    settings.sound = false;
    ParseDeviceChoice(device, &settings.device_rules.device);
    ControllerEnv env{tone, input, keys, diag, clock, [this](int) { return ports; }};
    ServeBrowser(env, serving);
    controller = std::make_unique<SessionController>(std::move(env), settings,
                                                     [this](const ControllerStatus& status) {
                                                       std::lock_guard lock(mutex);
                                                       last = status;
                                                     });
    controller->Start();
  }
  void TearDown() override { controller.reset(); }

  ControllerStatus Status() {
    std::lock_guard lock(mutex);
    return last;
  }
  // The pairing that has begun as the `count`th, once it has.
  std::optional<PairingStart> Pairing(size_t count) {
    std::optional<PairingStart> start;
    WaitFor(kLimitMs, [&] {
      std::lock_guard lock(mutex);
      if (pairings.size() >= count) start = pairings[count - 1];
      return start.has_value();
    });
    return start;
  }
  size_t Pairings() {
    std::lock_guard lock(mutex);
    return pairings.size();
  }
  static unsigned PortOf(const PairingStart& start) {
    return unsigned(std::stoul(start.address.substr(start.address.find(':') + 1)));
  }
  static std::string TokenOf(const PairingStart& start) {
    return start.url.substr(start.url.find("#t=") + 3);
  }
  bool PhoneLinked() {
    return WaitFor(kLimitMs, [&] {
      const ControllerStatus s = Status();
      return s.device == "browser" && s.port == kPhone && s.state == LinkState::kPaused;
    });
  }
  bool PhoneGone() {
    return WaitFor(kLimitMs, [&] { return !IsLinked(Status().state); });
  }
  static bool IsLinked(LinkState state) {
    return state == LinkState::kPaused || state == LinkState::kRunning;
  }
};

TEST_F(BrowserServingTest, ListensOnlyWhileTheBrowserIsChosenAndOnTheAddressChosen) {
  Start("auto");
  ASSERT_TRUE(WaitFor(kLimitMs, [&] { return Status().state == LinkState::kSearching; }));
  EXPECT_EQ(Pairings(), 0u) << "nothing is served while the search looks for ports";

  controller->SetDevice("browser");
  const std::optional<PairingStart> first = Pairing(1);
  ASSERT_TRUE(first);
  ASSERT_EQ(first->error, "");
  const unsigned port = PortOf(*first);
  EXPECT_EQ(first->address, std::string(kFirst) + ":" + std::to_string(port));
  EXPECT_EQ(first->lan, (std::vector<std::string>{kFirst, kSecond}));
  EXPECT_TRUE(Accepts(kFirst, port));
  EXPECT_FALSE(Accepts(kSecond, port)) << "only the address in use listens";

  controller->SetDevice("microbit");
  EXPECT_TRUE(WaitFor(kLimitMs, [&] { return !Accepts(kFirst, port); }))
      << "another device chosen, nothing listens";
  EXPECT_TRUE(WaitFor(kLimitMs, [&] { return Status().state == LinkState::kSearching; }));

  // "Pair a phone" chooses the browser again, with a fresh code.
  controller->PairPhone({});
  const std::optional<PairingStart> second = Pairing(2);
  ASSERT_TRUE(second);
  ASSERT_EQ(second->error, "");
  EXPECT_NE(TokenOf(*second), TokenOf(*first));
  EXPECT_TRUE(Accepts(kFirst, PortOf(*second)));

  // The user's choice of the PC's other address moves the server there.
  controller->PairPhone(kSecond);
  const std::optional<PairingStart> third = Pairing(3);
  ASSERT_TRUE(third);
  ASSERT_EQ(third->error, "");
  EXPECT_EQ(third->address.substr(0, third->address.find(':')), kSecond);
  EXPECT_TRUE(Accepts(kSecond, PortOf(*third)));
  EXPECT_FALSE(Accepts(kFirst, PortOf(*second)));
}

TEST_F(BrowserServingTest, DisconnectEndsThePhonesLinkAndForgetMakesTheNextPhonePair) {
  Start("browser");
  const std::optional<PairingStart> first = Pairing(1);
  ASSERT_TRUE(first) << "the browser chosen at start is served at once";
  ASSERT_EQ(first->error, "");
  const unsigned port = PortOf(*first);
  std::string secret;
  {
    TlsClient phone(kFirst, port, kPhone);
    ASSERT_TRUE(phone.Handshake());
    ASSERT_TRUE(phone.Send(UpgradeRequest(first->address, TokenOf(*first))));
    const std::string greeting = phone.ReadUntil("state ");
    ASSERT_NE(greeting.find("secret "), std::string::npos);
    secret = greeting.substr(greeting.find("secret ") + 7, 64);
    ASSERT_TRUE(PhoneLinked());
    controller->DisconnectPhone();
    EXPECT_NE(phone.ReadUntil("disconnected on the PC").find("disconnected on the PC"),
              std::string::npos);
    ASSERT_TRUE(PhoneGone());
  }
  // The paired phone may come back when its page is opened again.
  {
    TlsClient phone(kFirst, port, kPhone);
    ASSERT_TRUE(phone.Handshake());
    ASSERT_TRUE(phone.Send(UpgradeRequest(first->address, secret)));
    ASSERT_TRUE(PhoneLinked());
    controller->ForgetPhone();
    ASSERT_TRUE(PhoneGone());
  }
  EXPECT_FALSE(std::filesystem::exists(dir.File("phone_secret"))) << "the secret's hash is gone";
  const std::optional<PairingStart> fresh = Pairing(2);
  ASSERT_TRUE(fresh) << "a new code for the next phone";
  EXPECT_NE(TokenOf(*fresh), TokenOf(*first));
  {
    TlsClient phone(kFirst, PortOf(*fresh), kPhone);
    ASSERT_TRUE(phone.Handshake());
    ASSERT_TRUE(phone.Send(UpgradeRequest(fresh->address, secret)));
    EXPECT_NE(phone.ReadUntil("this code is not valid").find("this code is not valid"),
              std::string::npos)
        << "the forgotten phone's secret no longer admits it";
  }
  EXPECT_FALSE(IsLinked(Status().state));
}

// A device on a port, connected when the browser is chosen, is let go: its port is closed, so
// it does not run on unread beside the phone, and it is found again when chosen back.
TEST_F(BrowserServingTest, ASerialDeviceGivesWayToTheBrowserAndComesBackAfter) {
  PlainStreamDevice device;
  ASSERT_TRUE(device.Start()) << "the plain-stream device did not start";
  ports = {device.Link()};
  Start("stream");
  const auto streaming = [&] {
    return WaitFor(kLimitMs, [&] {
      const ControllerStatus s = Status();
      return s.device == "stream" &&
             (s.state == LinkState::kPaused || s.state == LinkState::kRunning);
    });
  };
  ASSERT_TRUE(streaming());
  EXPECT_EQ(OpenOn(device.Link()), 1);

  controller->SetDevice("browser");
  ASSERT_TRUE(Pairing(1));
  EXPECT_TRUE(WaitFor(kLimitMs, [&] { return OpenOn(device.Link()) == 0; }))
      << "the port is let go";
  EXPECT_FALSE(IsLinked(Status().state));

  controller->SetDevice("stream");
  EXPECT_TRUE(streaming());
}

}  // namespace
}  // namespace quorvex
