// SPDX-License-Identifier: GPL-3.0-or-later
#include "devices/stream/stream_profile.h"

#include "serial/my_serial.h"

namespace quorvex {

namespace {

bool Fits(const PortSighting& seen) {
  return seen.answer.kind == ConsoleKind::kPlainStream;
}

Claim ClaimsPort(const PortSighting& seen) {
  return Fits(seen) ? Claim::kByAnswer : Claim::kNo;
}

bool Probe(ConnectionManager& connection, int timeout_ms) {
  // Typing would reach whatever the device is; a byte of its own is its sign of life.
  return connection.serial.rx.ReadChar(timeout_ms) >= 0;
}

}  // namespace

ScriptStart StartStream(Session& session, Console&) {
  session.paused = true;
  session.console_passthrough = false;
  session.started = true;
  return {true, ""};
}

void StopStream(Session& session, Console&) {
  session.paused = true;
  session.started = false;
}

void ToggleStreamPause(Session& session, Console&, TonePlayer& tone) {
  if (!session.connected.load()) return;
  const bool resume = session.paused.load();
  session.paused = !resume;
  if (session.sound.load()) tone.Beep(resume ? 1000 : 300, 30);
}

constinit const DeviceProfile kStreamProfile{
    .kind = DeviceKind::kStream,
    .traits = {.pause_on_pc = true},
    .fits = Fits,
    .claims = ClaimsPort,
    .connect = MarkConnected,
    .probe = Probe,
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
