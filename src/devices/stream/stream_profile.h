// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A device that prints the wire format by itself: nothing is typed to it, the PC alone pauses,
// and the rotation and the lock are the PC's settings only. The phone's browser runs the same
// session over its network link (browser_profile.h), so its operations are here too.

#include "devices/device_profile.h"

namespace quorvex {

extern const DeviceProfile kStreamProfile;

ScriptStart StartStream(Session& session, Console& console);
void StopStream(Session& session, Console& console);
void ToggleStreamPause(Session& session, Console& console, TonePlayer& tone);

}  // namespace quorvex
