// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The device-specific part of the session: how a port is probed and connected, how the script
// is started and stopped, and how pause and options reach the device. The controller keeps the
// kind of the connected device and calls these in place of the phone's own operations; for the
// phone they are exactly those operations, so the phone receives the same bytes as ever. What
// comes back is the one stream that the reader reads, from every kind.

#include <cstdint>
#include <string>
#include <string_view>

#include "core/session.h"
#include "core/tone_player.h"
#include "devices/connection_manager.h"
#include "devices/console.h"
#include "devices/device_kind.h"
#include "devices/profile_chooser.h"

namespace quorvex {

struct DeviceProfile {
  DeviceKind kind = DeviceKind::kPhone;
  bool pause_on_pc = false;    // the device cannot pause: the PC alone pauses
  bool rotation = false;       // the device turns its samples by the rotation
  bool lock_rotation = false;  // the device has the phone's rotation lock
};

const DeviceProfile& ProfileOf(DeviceKind kind);

struct DeviceConnect {
  bool connected = false;
  DeviceKind kind = DeviceKind::kPhone;
  std::string failure;  // the system's text for a port that would not open
  std::string status;   // a port that answered but was left alone: what was found there
};

// The answer to one carriage return: what comes within `first_byte_ms`, and then until the
// answer is recognised or the port goes quiet for kAnswerQuietMs; at most kAnswerLimitMs.
inline constexpr int kAnswerQuietMs = 100;
inline constexpr int kAnswerLimitMs = 500;
std::string ListenToCarriageReturn(Console& console, int first_byte_ms);

// The automatic search's step on one port: opens it, types one carriage return, and decides from
// the answer, the port's USB id in sysfs and `choice` (ChooseDevice). A port left alone or not
// answering gets its settings back. The phone then gets "stop()" as always; the others nothing.
DeviceConnect ConnectDevice(ConnectionManager& connection, const std::string& path,
                            int probe_timeout_ms, DeviceChoice choice,
                            const std::string& sysfs_root = "/sys");
// A port that the user connects by hand: probed as the phone, with ConnectPort, unless the
// choice names a profile for it.
DeviceConnect ConnectDeviceByHand(ConnectionManager& connection, const std::string& path,
                                  DeviceChoice choice, const std::string& sysfs_root = "/sys");

// Whether the connected device still answers, after a long silence, and still runs its script.
bool ProbeDevice(DeviceKind kind, ConnectionManager& connection, int timeout_ms);

// Starts the script (nothing to upload for a plain stream), leaving the device paused.
ScriptStart StartDevice(DeviceKind kind, Session& session, Console& console);
void StopDevice(DeviceKind kind, Session& session, Console& console);
void TogglePause(DeviceKind kind, Session& session, Console& console, TonePlayer& tone);
void SendPauseKeyChoice(DeviceKind kind, Session& session, Console& console, int item);
void SetRotation(DeviceKind kind, Session& session, Console& console, int32_t degrees);
void SetLockRotation(DeviceKind kind, Session& session, Console& console, bool lock);
// The shown mode changed to one of kind `mode`.
void OnModeChange(DeviceKind kind, Session& session, Console& console, ModeKind mode);

}  // namespace quorvex
