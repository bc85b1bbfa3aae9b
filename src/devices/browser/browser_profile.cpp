// SPDX-License-Identifier: GPL-3.0-or-later
#include "devices/browser/browser_profile.h"

#include "devices/stream/stream_profile.h"

namespace quorvex {

constinit const DeviceProfile kBrowserProfile{
    .kind = DeviceKind::kBrowser,
    .traits = {.pause_on_pc = true},
    // The browser comes over the network, never on a port.
    .fits = [](const PortSighting&) { return false; },
    .claims = [](const PortSighting&) { return Claim::kNo; },
    .connect = MarkConnected,
    // The network link tells its own end.
    .probe = [](ConnectionManager&, int) { return true; },
    .start = StartStream,
    .stop = StopStream,
    .toggle_pause = ToggleStreamPause,
    .send_pause_key_choice = [](Session&, Console&, int) {},
    .set_rotation = KeepRotation,
    .set_lock_rotation = KeepLockRotation,
    .mode_changed = [](Session&, Console&, ModeKind) {},
    .after_failure = NoOtherProfile,
    .read_lines = FeedWireLines,
};

}  // namespace quorvex
