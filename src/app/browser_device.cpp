// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/browser_device.h"

#include <ctime>
#include <utility>

#include "devices/browser/page_assets.h"

namespace quorvex {

ListenAddress ListenAddressOfSettings(const std::string& address, const std::string& port,
                                      std::string* error) {
  ListenAddress listen;
  if (!port.empty()) {
    // The port alone is read as it would be after any address.
    if (const auto parsed = ParseListenAddress("127.0.0.1:" + port)) {
      listen.port = parsed->port;
    } else if (error) {
      *error = "conf.ini: browser_port=" + port + " is no port from 1025 to 65535; " +
               std::to_string(kDefaultBrowserPort) + " is used";
    }
  }
  if (!address.empty()) {
    if (const auto parsed = ParseListenAddress(address, listen.port)) {
      listen.address = parsed->address;
      listen.port = parsed->port;
    } else if (error) {
      *error = "conf.ini: browser_address=" + address +
               " is no IPv4 address; the PC's LAN address is used";
    }
  }
  return listen;
}

BrowserDevice::BrowserDevice(Clock& clock, const std::string& config_dir,
                             std::function<void(const std::string&)> diagnostic)
    : config_dir_(config_dir),
      pairing_(clock, config_dir + "/phone_secret"),
      transport_(clock, pairing_, BrowserPage(), std::move(diagnostic)) {}

PairingStart BrowserDevice::StartPairing(const ListenAddress& listen, NetworkAddresses& addresses) {
  PairingStart start;
  const std::vector<std::string> lan = addresses.LanAddresses();
  start.lan = lan;
  std::string address = listen.address;
  if (address.empty()) {
    if (lan.empty()) {
      start.no_address = true;
      return start;
    }
    address = lan.front();
  }
  std::vector<std::string> named = lan;
  if (std::find(named.begin(), named.end(), address) == named.end()) named.push_back(address);
  const std::string host = addresses.HostName();
  std::vector<std::string> dns;
  if (!host.empty()) dns.push_back(host + ".local");
  const CertificateFiles files{config_dir_ + "/phone_certificate.pem",
                               config_dir_ + "/phone_key.pem"};
  const CertificateResult certificate =
      EnsureCertificate(files, address, named, dns, std::time(nullptr));
  if (!certificate.error.empty()) {
    start.error = certificate.error;
    return start;
  }
  start.certificate = certificate.made;
  start.fingerprint = certificate.fingerprint;
  BrowserServer& server = transport_.Server();
  const std::string wanted = address + ":" + std::to_string(listen.port);
  if (!server.Listening() || listening_on_ != wanted ||
      certificate.made != CertificateMade::kKept) {
    server.Close();
    tls_ = std::make_unique<TlsContext>(files.certificate, files.key);
    if (!tls_->error().empty()) {
      start.error = tls_->error();
      return start;
    }
    std::vector<std::string> hosts = {address};
    for (const std::string& name : dns) hosts.push_back(name);
    start.error = server.Listen(address, listen.port, *tls_, hosts);
    if (!start.error.empty()) {
      listening_on_.clear();
      return start;
    }
    listening_on_ = wanted;
  }
  start.address = address + ":" + std::to_string(server.Port());
  start.url = "https://" + start.address + "/#t=" + pairing_.NewToken();
  return start;
}

void BrowserDevice::StopServing() {
  transport_.Server().Close();
  listening_on_.clear();
}

}  // namespace quorvex
