// SPDX-License-Identifier: GPL-3.0-or-later
// The phone's browser as the program sets it up: where it listens from conf.ini's keys, on the
// chosen address or the PC's first LAN address and nowhere without one, and a certificate kept
// across starts.
#include "app/browser_device.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "devices/browser/listed_addresses.h"
#include "devices/browser/tls_client.h"
#include "support/temp_dir.h"

namespace quorvex {
namespace {

TEST(BrowserDevice, TheSettingsKeysGiveTheAddressAndThePort) {
  struct Case {
    std::string address, port;
    std::string want_address;
    unsigned want_port;
    bool error;
  };
  const Case cases[] = {
      {"", "", "", kDefaultBrowserPort, false},
      {"192.168.1.23", "", "192.168.1.23", kDefaultBrowserPort, false},
      {"192.168.1.23", "50000", "192.168.1.23", 50000, false},
      {"192.168.1.23:50001", "", "192.168.1.23", 50001, false},
      {"", "50002", "", 50002, false},
      {"", "80", "", kDefaultBrowserPort, true},
      {"", "http", "", kDefaultBrowserPort, true},
      {"pc.local", "50003", "", 50003, true},
      {"192.168.1.300", "", "", kDefaultBrowserPort, true},
  };
  for (const Case& c : cases) {
    std::string error;
    const ListenAddress listen = ListenAddressOfSettings(c.address, c.port, &error);
    EXPECT_EQ(listen.address, c.want_address) << c.address << " " << c.port;
    EXPECT_EQ(listen.port, c.want_port) << c.address << " " << c.port;
    EXPECT_EQ(!error.empty(), c.error) << c.address << " " << c.port << ": " << error;
  }
}

TEST(BrowserDevice, ListensOnTheChosenOrFirstLanAddressOnlyAndKeepsItsCertificate) {
  TempDir dir;
  SteadyClock clock;
  ListedAddresses addresses{{}, "quorvex-pc"};
  {
    BrowserDevice browser(clock, dir.path.string(), {});
    const PairingStart start = browser.StartPairing({"", 0}, addresses);
    EXPECT_TRUE(start.no_address);
    EXPECT_FALSE(browser.browser().Server().Listening()) << "nothing listens without an address";
  }
  addresses.lan = {"127.0.0.21", "127.0.0.22"};
  std::string fingerprint;
  {
    BrowserDevice browser(clock, dir.path.string(), {});
    const PairingStart start = browser.StartPairing({"", 0}, addresses);
    ASSERT_EQ(start.error, "");
    EXPECT_EQ(start.certificate, CertificateMade::kFirst);
    const unsigned port = browser.browser().Server().Port();
    EXPECT_EQ(start.address, "127.0.0.21:" + std::to_string(port));
    EXPECT_EQ(start.url.rfind("https://127.0.0.21:" + std::to_string(port) + "/#t=", 0), 0u);
    EXPECT_TRUE(Accepts("127.0.0.21", port));
    EXPECT_FALSE(Accepts("127.0.0.22", port)) << "only the chosen address listens";
    fingerprint = start.fingerprint;
  }
  {
    // The other address, chosen: the certificate names it already and is kept.
    BrowserDevice browser(clock, dir.path.string(), {});
    const PairingStart start = browser.StartPairing({"127.0.0.22", 0}, addresses);
    ASSERT_EQ(start.error, "");
    EXPECT_EQ(start.certificate, CertificateMade::kKept);
    EXPECT_EQ(start.fingerprint, fingerprint);
    EXPECT_TRUE(Accepts("127.0.0.22", browser.browser().Server().Port()));
    EXPECT_FALSE(Accepts("127.0.0.21", browser.browser().Server().Port()));
  }
}

}  // namespace
}  // namespace quorvex
