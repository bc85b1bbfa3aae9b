// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The phone's browser as the program's device: the pairing, the certificate and the server, their
// files in the configuration folder. The server listens only while pairing or paired, on one
// address: the one the user chose (--listen, or conf.ini's browser_address and browser_port), else
// the PC's first LAN address; never on every interface unless the user says 0.0.0.0.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/clock.h"
#include "core/transport.h"
#include "devices/browser/browser_transport.h"
#include "devices/browser/certificate_store.h"
#include "devices/browser/listen_address.h"
#include "devices/browser/network_addresses.h"
#include "devices/browser/pairing.h"
#include "devices/browser/tls_stream.h"

namespace quorvex {

// Where to listen from conf.ini's browser_address and browser_port (either may be missing); a
// value that does not parse is named in `error` and left out.
ListenAddress ListenAddressOfSettings(const std::string& address, const std::string& port,
                                      std::string* error);

// What the pairing panel shows of a pairing that has begun.
struct PairingStart {
  bool no_address = false;  // the PC has no LAN address: nothing listens
  std::string error;        // why the server could not listen, or empty
  std::string url;          // https://ADDRESS:PORT/#t=TOKEN: for the QR code alone, never logged
  std::string address;      // ADDRESS:PORT
  std::string fingerprint;  // the certificate's SHA-256
  CertificateMade certificate = CertificateMade::kKept;
  std::vector<std::string> lan;  // the PC's LAN addresses, for the user to choose from
};

class BrowserDevice {
 public:
  // `config_dir` holds the certificate, its key and the paired phone's secret hash.
  BrowserDevice(Clock& clock, const std::string& config_dir,
                std::function<void(const std::string&)> diagnostic);

  // A new pairing on `listen`: a fresh token, the certificate kept or made for the address, and
  // the server listening there. Call before the controller runs, or on its thread.
  PairingStart StartPairing(const ListenAddress& listen, NetworkAddresses& addresses);
  // The server stops listening and lets its connections go; the paired phone stays paired.
  void StopServing();
  Transport& transport() { return transport_; }
  BrowserTransport& browser() { return transport_; }
  Pairing& pairing() { return pairing_; }

 private:
  std::string config_dir_;
  Pairing pairing_;
  BrowserTransport transport_;
  std::unique_ptr<TlsContext> tls_;
  std::string listening_on_;  // ADDRESS:PORT while listening
};

}  // namespace quorvex
