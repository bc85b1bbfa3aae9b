// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The phone's browser, paired over the network: no port is ever it, its link tells its own end,
// and its lines run the session as a plain stream's do.

#include "devices/device_profile.h"

namespace quorvex {

extern const DeviceProfile kBrowserProfile;

}  // namespace quorvex
