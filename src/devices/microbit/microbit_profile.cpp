// SPDX-License-Identifier: GPL-3.0-or-later
#include "devices/microbit/microbit_profile.h"

#include "devices/microbit/microbit_console.h"
#include "devices/microbit/microbit_script.h"
#include "devices/microbit/microbit_v1_script.h"

namespace quorvex {

namespace {

bool Fits(const PortSighting& seen) {
  // A running script of an earlier session answers nothing; the upload interrupts it.
  return seen.answer.kind != ConsoleKind::kSilent || seen.usb == kMicrobitUsbId;
}

Claim ClaimsPort(const PortSighting& seen) {
  if (seen.usb == kMicrobitUsbId) return Claim::kBySystem;
  return seen.answer.kind == ConsoleKind::kMicroPython ? Claim::kByAnswer : Claim::kNo;
}

bool Probe(ConnectionManager& connection, int timeout_ms) {
  // Before its script, the board is a console like any other.
  if (!connection.session.started.load()) return connection.ProbeConsole(timeout_ms);
  connection.console.SendCommand(kMicrobitSync);
  return connection.console.WaitForReply(kMicrobitSyncReply);
}

DeviceDecision AfterFailure(std::string_view answer, DeviceChoice, const std::string& path) {
  // A v1 that the script does not fit: said as it is, not as a console of another kind.
  if (answer == kMicrobitV1Unsupported) return {std::nullopt, std::string(answer)};
  const std::string said = answer.empty() ? "no answer" : std::string(answer);
  return {std::nullopt, "a Python console on " + path + " that is no micro:bit (" + said +
                            "); left alone (device_ports=" + path +
                            ":stream, or phone, in conf.ini chooses another profile)"};
}

}  // namespace

constinit const DeviceProfile kMicrobitProfile{
    .kind = DeviceKind::kMicrobit,
    .traits = {.pause_on_pc = false},
    .fits = Fits,
    .claims = ClaimsPort,
    .connect = MarkConnected,
    .probe = Probe,
    .start = StartMicrobitScript,
    .stop = StopMicrobitScript,
    .toggle_pause = ToggleMicrobitPause,
    .send_pause_key_choice = SendMicrobitPauseKeyChoice,
    .set_rotation = SetMicrobitRotation,
    .set_lock_rotation = KeepLockRotation,
    .mode_changed = SendMicrobitModeKeys,
    .after_failure = AfterFailure,
    .read_lines = FeedWireLines,
};

}  // namespace quorvex
