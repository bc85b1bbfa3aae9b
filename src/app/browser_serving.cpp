// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/browser_serving.h"

namespace quorvex {

namespace {

// How a pairing began, for the diagnostics: the address and the certificate, never the URL,
// whose fragment is the token.
void ReportPairing(const PairingStart& start, Diagnostics& diag) {
  if (start.no_address) {
    diag.Report(DiagLevel::kWarning,
                "This PC has no network address: join the phone's Wi-Fi network");
  } else if (!start.error.empty()) {
    diag.Report(DiagLevel::kError, "the phone's browser cannot be served: " + start.error);
  } else {
    diag.Report(DiagLevel::kInfo, "serving the phone's browser on " + start.address +
                                      ", certificate " + start.fingerprint);
  }
}

}  // namespace

void ServeBrowser(ControllerEnv& env, BrowserServing& serving) {
  env.browser = &serving.device.transport();
  env.start_pairing = [&serving](const std::string& address) {
    if (!address.empty()) serving.listen.address = address;
    const PairingStart start = serving.device.StartPairing(serving.listen, serving.addresses);
    ReportPairing(start, serving.diag);
    if (serving.began) serving.began(start);
  };
  env.stop_serving = [&serving] {
    serving.device.StopServing();
    serving.diag.Report(DiagLevel::kInfo, "the phone's browser is no longer served");
  };
  env.forget_phone = [&serving] {
    Pairing& pairing = serving.device.pairing();
    pairing.Forget();
    if (!pairing.SaveError().empty()) serving.diag.Report(DiagLevel::kError, pairing.SaveError());
  };
}

}  // namespace quorvex
