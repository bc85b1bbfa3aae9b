// SPDX-License-Identifier: GPL-3.0-or-later
#include "devices/phone/phone_profile.h"

#include "devices/phone/pause_controls.h"

namespace quorvex {

namespace {

bool Fits(const PortSighting& seen) {
  return StartsLikePrompt(seen.answer);
}

Claim ClaimsPort(const PortSighting& seen) {
  // Nothing tells a phone from another Python console without typing into it.
  return seen.answer.kind == ConsoleKind::kPythonConsole ? Claim::kByAnswer : Claim::kNo;
}

void Connect(ConnectionManager& connection) {
  connection.DrainInput(100, 1000000);
  connection.MarkConnected();
  // A phone script left running by an earlier session stops; before any script it is only an
  // error.
  connection.console.SendCommand("stop()");
}

bool Probe(ConnectionManager& connection, int timeout_ms) {
  if (!connection.ProbeConsole(timeout_ms)) return false;
  // A console that restarted behind a link that stayed up answers the prompt as the running
  // script's did; only the script knows its own names.
  return !connection.session.started.load() || connection.console.ScriptRuns();
}

ScriptStart Start(Session&, Console& console) {
  return console.StartPhoneScript();
}

void Stop(Session&, Console& console) {
  console.StopScript();
}

// A Python 3 console's answer to the phone's script: a SyntaxError for the Python 2 lines, or,
// when the console was slow to read the script, the NameError of the connect's "stop()" in
// MicroPython's wording (the phone's Python says "is not defined").
bool MicroPythonError(std::string_view answer) {
  return answer.find("SyntaxError") != std::string_view::npos ||
         (answer.starts_with("NameError") &&
          answer.find("isn't defined") != std::string_view::npos);
}

DeviceDecision AfterFailure(std::string_view answer, DeviceChoice choice, const std::string&) {
  if (MicroPythonError(answer) && choice != DeviceKind::kPhone) {
    return {DeviceKind::kMicrobit, ""};
  }
  // The phone's failure reads as it always has: the console's own error line.
  return {std::nullopt, std::string(answer)};
}

}  // namespace

constinit const DeviceProfile kPhoneProfile{
    .kind = DeviceKind::kPhone,
    .traits = {.pause_on_pc = false},
    .fits = Fits,
    .claims = ClaimsPort,
    .connect = Connect,
    .probe = Probe,
    .start = Start,
    .stop = Stop,
    .toggle_pause = TogglePause,
    .send_pause_key_choice = SendPauseKeyChoice,
    .set_rotation = SetRotation,
    .set_lock_rotation = SetLockRotation,
    .mode_changed = [](Session&, Console&, ModeKind) {},
    .after_failure = AfterFailure,
    .read_lines = FeedWireLines,
};

}  // namespace quorvex
