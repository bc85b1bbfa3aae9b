// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The device-specific part of the session, one profile value per device, each in its device's
// folder and found through the registry (device_registry.h): how a port is recognised as the
// device, how it is connected and probed, how its script is started and stopped, and how pause
// and options reach it. The controller keeps the kind of the connected device and calls its
// profile; the phone's profile is the phone's own operations, so the phone receives the same bytes
// as ever. What comes back is the one stream of the wire format (wire_grammar.h) that the reader
// reads, from every device: samples in the phone's units and orientation (a device of other units
// scales them itself, as the micro:bit's script does) and its buttons as the phone's key codes.

#include <cstdint>
#include <string>
#include <string_view>

#include "core/session.h"
#include "core/tone_player.h"
#include "devices/connection_manager.h"
#include "devices/console.h"
#include "devices/device_kind.h"
#include "devices/profile_chooser.h"
#include "devices/stream_reader.h"

namespace quorvex {

struct DeviceTraits {
  bool pause_on_pc = false;  // the device cannot pause: the PC alone pauses
};

// How sure the automatic search can be that a port is the device (DeviceProfile::claims).
enum class Claim {
  kNo,
  kByAnswer,  // what it answered to the carriage return is the device's
  kBySystem,  // what the system says of the port (its USB id) names the device
};

struct DeviceProfile {
  DeviceKind kind = DeviceKind::kPhone;
  DeviceTraits traits;

  // Recognition, from what the search saw on a port. `fits`: whether the port can be the device
  // when the user chose it; `claims`: whether the automatic search takes it for the device (the
  // surest claim wins, and between equal ones the registry's order).
  bool (*fits)(const PortSighting& seen) = nullptr;
  Claim (*claims)(const PortSighting& seen) = nullptr;
  // Takes the recognised, open port as the connection (ConnectionManager::MarkConnected), with
  // whatever the device needs before and after.
  void (*connect)(ConnectionManager& connection) = nullptr;
  // Whether the connected device still answers, after a long silence, and still runs its script.
  bool (*probe)(ConnectionManager& connection, int timeout_ms) = nullptr;
  // Starts the script (nothing to upload for a plain stream), leaving the device paused.
  ScriptStart (*start)(Session& session, Console& console) = nullptr;
  void (*stop)(Session& session, Console& console) = nullptr;
  // Resumes or pauses, with the beeps.
  void (*toggle_pause)(Session& session, Console& console, TonePlayer& tone) = nullptr;
  void (*send_pause_key_choice)(Session& session, Console& console, int item) = nullptr;
  void (*set_rotation)(Session& session, Console& console, int32_t degrees) = nullptr;
  void (*set_lock_rotation)(Session& session, Console& console, bool lock) = nullptr;
  // The shown mode changed to one of kind `mode`.
  void (*mode_changed)(Session& session, Console& console, ModeKind mode) = nullptr;
  // After the script could not start on `path` (`answer`: the console's last error line), the
  // next profile to try on the same open port, or none with the status text (ChooseAfterFailure).
  DeviceDecision (*after_failure)(std::string_view answer, DeviceChoice choice,
                                  const std::string& path) = nullptr;
  // The reader of the device's lines, given each wake's bytes in order: a device that prints the
  // wire format hands them to the wire's reader as they are (FeedWireLines); one that prints
  // lines of its own would turn them into the wire's messages first.
  void (*read_lines)(StreamReader& reader, const uint8_t* bytes, size_t count) = nullptr;
};

// The profile of a kind, from the registry; every kind has one.
const DeviceProfile& ProfileOf(DeviceKind kind);

// The pieces that several profiles share.
void MarkConnected(ConnectionManager& connection);
// The rotation and the lock kept on the PC alone, for a device that has neither.
void KeepRotation(Session& session, Console& console, int32_t degrees);
void KeepLockRotation(Session& session, Console& console, bool lock);
// The script's failure said as it is, with no other profile to try.
DeviceDecision NoOtherProfile(std::string_view answer, DeviceChoice choice,
                              const std::string& path);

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
// answering gets its settings back. The chosen profile then connects it (the phone gets "stop()"
// as always; the others nothing).
DeviceConnect ConnectDevice(ConnectionManager& connection, const std::string& path,
                            int probe_timeout_ms, DeviceChoice choice,
                            const std::string& sysfs_root = "/sys");
// A port that the user connects by hand: probed as the phone, with ConnectPort, unless the
// choice names a profile for it.
DeviceConnect ConnectDeviceByHand(ConnectionManager& connection, const std::string& path,
                                  DeviceChoice choice, const std::string& sysfs_root = "/sys");

// The profile's start, with its traits given to the session first.
ScriptStart StartDevice(DeviceKind kind, Session& session, Console& console);

}  // namespace quorvex
