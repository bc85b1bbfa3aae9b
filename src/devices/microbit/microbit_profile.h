// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A BBC micro:bit on MicroPython: its script is uploaded through the raw REPL and talked to as
// microbit_console.h says; it has no rotation lock.

#include "devices/device_profile.h"

namespace quorvex {

extern const DeviceProfile kMicrobitProfile;

}  // namespace quorvex
