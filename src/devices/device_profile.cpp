// SPDX-License-Identifier: GPL-3.0-or-later
#include "devices/device_profile.h"

#include "core/clock.h"
#include "devices/console_recognition.h"
#include "devices/microbit/microbit_console.h"
#include "devices/microbit/microbit_script.h"
#include "devices/phone/pause_controls.h"
#include "serial/my_serial.h"
#include "serial/usb_id.h"

namespace quorvex {

namespace {

constexpr DeviceProfile kPhoneProfile{DeviceKind::kPhone, false, true, true};
constexpr DeviceProfile kMicrobitProfile{DeviceKind::kMicrobit, false, true, false};
constexpr DeviceProfile kStreamProfile{DeviceKind::kStream, true, false, false};
constexpr DeviceProfile kBrowserProfile{DeviceKind::kBrowser, true, false, false};

constexpr size_t kAnswerBytes = 1024;

// Enough has come to tell what answered.
bool AnswerComplete(std::string_view answer) {
  return answer.ends_with(">>> ") || CountSampleLines(answer) >= 2;
}

}  // namespace

const DeviceProfile& ProfileOf(DeviceKind kind) {
  switch (kind) {
    case DeviceKind::kPhone:
      break;
    case DeviceKind::kMicrobit:
      return kMicrobitProfile;
    case DeviceKind::kStream:
      return kStreamProfile;
    case DeviceKind::kBrowser:
      return kBrowserProfile;
  }
  return kPhoneProfile;
}

std::string ListenToCarriageReturn(Console& console, int first_byte_ms) {
  std::string answer;
  console.SendChar('\r');
  const int first = console.serial.rx.ReadChar(first_byte_ms);
  if (first < 0) return answer;
  answer.push_back(static_cast<char>(first));
  const uint32_t start = console.serial.clock().Ticks();
  while (!AnswerComplete(answer) && answer.size() < kAnswerBytes &&
         console.serial.clock().Ticks() - start < static_cast<uint32_t>(kAnswerLimitMs)) {
    const int byte = console.serial.rx.ReadChar(kAnswerQuietMs);
    if (byte < 0) break;
    answer.push_back(static_cast<char>(byte));
  }
  return answer;
}

DeviceConnect ConnectDevice(ConnectionManager& connection, const std::string& path,
                            int probe_timeout_ms, DeviceChoice choice,
                            const std::string& sysfs_root) {
  DeviceConnect result;
  if (!connection.OpenPort(path, &result.failure)) return result;
  const PortSighting seen{UsbIdOf(path, sysfs_root),
                          Recognise(ListenToCarriageReturn(connection.console, probe_timeout_ms))};
  const DeviceDecision decision = ChooseDevice(seen, choice);
  if (!decision.kind) {
    // Whatever else uses this port finds its settings as they were.
    connection.serial.CloseRestoring();
    if (seen.answer.kind != ConsoleKind::kSilent) result.status = decision.status;
    return result;
  }
  if (*decision.kind == DeviceKind::kPhone) connection.DrainInput(100, 1000000);
  connection.MarkConnected();
  result.connected = true;
  result.kind = *decision.kind;
  // A phone script left running by an earlier session stops; before any script it is only an
  // error. The micro:bit's upload interrupts its own.
  if (result.kind == DeviceKind::kPhone) connection.console.SendCommand("stop()");
  return result;
}

DeviceConnect ConnectDeviceByHand(ConnectionManager& connection, const std::string& path,
                                  DeviceChoice choice, const std::string& sysfs_root) {
  if (choice) {
    return ConnectDevice(connection, path, ConnectionManager::kManualProbeTimeout, choice,
                         sysfs_root);
  }
  DeviceConnect result;
  result.connected =
      connection.ConnectPort(path, ConnectionManager::kManualProbeTimeout, &result.failure);
  return result;
}

bool ProbeDevice(DeviceKind kind, ConnectionManager& connection, int timeout_ms) {
  switch (kind) {
    case DeviceKind::kPhone:
      break;
    case DeviceKind::kMicrobit:
      if (!connection.session.started.load()) break;
      connection.console.SendCommand(kMicrobitSync);
      return connection.console.WaitForReply(kMicrobitSyncReply);
    case DeviceKind::kBrowser:
      // The network link tells its own end.
      return true;
    case DeviceKind::kStream:
      // Typing would reach whatever the device is; a byte of its own is its sign of life.
      return connection.serial.rx.ReadChar(timeout_ms) >= 0;
  }
  if (!connection.ProbeConsole(timeout_ms)) return false;
  // A console that restarted behind a link that stayed up answers the prompt as the running
  // script's did; only the script knows its own names.
  return !connection.session.started.load() || connection.console.ScriptRuns();
}

ScriptStart StartDevice(DeviceKind kind, Session& session, Console& console) {
  session.pause_on_pc = ProfileOf(kind).pause_on_pc;
  switch (kind) {
    case DeviceKind::kPhone:
      break;
    case DeviceKind::kMicrobit:
      return StartMicrobitScript(session, console);
    case DeviceKind::kStream:
    case DeviceKind::kBrowser:
      session.paused = true;
      session.console_passthrough = false;
      session.started = true;
      return {true, ""};
  }
  return console.StartPhoneScript();
}

void StopDevice(DeviceKind kind, Session& session, Console& console) {
  switch (kind) {
    case DeviceKind::kPhone:
      break;
    case DeviceKind::kMicrobit:
      StopMicrobitScript(session, console);
      return;
    case DeviceKind::kStream:
    case DeviceKind::kBrowser:
      session.paused = true;
      session.started = false;
      return;
  }
  console.StopScript();
}

void TogglePause(DeviceKind kind, Session& session, Console& console, TonePlayer& tone) {
  switch (kind) {
    case DeviceKind::kPhone:
      break;
    case DeviceKind::kMicrobit:
      ToggleMicrobitPause(session, console, tone);
      return;
    case DeviceKind::kStream:
    case DeviceKind::kBrowser: {
      if (!session.connected.load()) return;
      const bool resume = session.paused.load();
      session.paused = !resume;
      if (session.sound.load()) tone.Beep(resume ? 1000 : 300, 30);
      return;
    }
  }
  TogglePause(session, console, tone);
}

void SendPauseKeyChoice(DeviceKind kind, Session& session, Console& console, int item) {
  switch (kind) {
    case DeviceKind::kPhone:
      break;
    case DeviceKind::kMicrobit:
      SendMicrobitPauseKeyChoice(session, console, item);
      return;
    case DeviceKind::kStream:
    case DeviceKind::kBrowser:
      return;
  }
  SendPauseKeyChoice(session, console, item);
}

void SetRotation(DeviceKind kind, Session& session, Console& console, int32_t degrees) {
  if (!ProfileOf(kind).rotation) {
    session.rotation = degrees;
  } else if (kind == DeviceKind::kMicrobit) {
    SetMicrobitRotation(session, console, degrees);
  } else {
    SetRotation(session, console, degrees);
  }
}

void SetLockRotation(DeviceKind kind, Session& session, Console& console, bool lock) {
  if (ProfileOf(kind).lock_rotation) {
    SetLockRotation(session, console, lock);
  } else {
    session.lock_rotation = lock;
  }
}

void OnModeChange(DeviceKind kind, Session& session, Console& console, ModeKind mode) {
  if (kind == DeviceKind::kMicrobit) SendMicrobitModeKeys(session, console, mode);
}

}  // namespace quorvex
