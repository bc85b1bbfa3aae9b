// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The phone's Python 2 console: its script is typed in (phone_script.h), and pause and options are
// the console commands of pause_controls.h.

#include "devices/device_profile.h"

namespace quorvex {

extern const DeviceProfile kPhoneProfile;

}  // namespace quorvex
