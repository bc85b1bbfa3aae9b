// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The phone's browser joined to the session controller: its transport, and the hooks through
// which the controller starts a pairing, stops the server and forgets the phone, all on the
// controller's thread, which alone touches the device and where it listens.

#include <functional>

#include "app/browser_device.h"
#include "core/diagnostics.h"
#include "session/session_controller.h"

namespace quorvex {

struct BrowserServing {
  BrowserDevice& device;
  NetworkAddresses& addresses;
  Diagnostics& diag;
  ListenAddress listen;  // where the next pairing listens; the user's choice of address moves it
  // Told of each pairing that begins, on the controller's thread; the URL carries the token.
  std::function<void(const PairingStart&)> began = {};
};

// Gives `env` the browser's transport and hooks; `serving` must outlive the controller.
void ServeBrowser(ControllerEnv& env, BrowserServing& serving);

}  // namespace quorvex
