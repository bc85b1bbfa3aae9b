// SPDX-License-Identifier: GPL-3.0-or-later
#include "devices/device_profile.h"

#include "core/clock.h"
#include "devices/console_recognition.h"
#include "devices/device_registry.h"
#include "serial/my_serial.h"
#include "serial/usb_id.h"

namespace quorvex {

namespace {

constexpr size_t kAnswerBytes = 1024;

// Enough has come to tell what answered.
bool AnswerComplete(std::string_view answer) {
  return answer.ends_with(">>> ") || CountSampleLines(answer) >= 2;
}

}  // namespace

const DeviceProfile& ProfileOf(DeviceKind kind) {
  return *DeviceEntryOf(kind).profile;
}

void MarkConnected(ConnectionManager& connection) {
  connection.MarkConnected();
}

void KeepRotation(Session& session, Console&, int32_t degrees) {
  session.rotation = degrees;
}

void KeepLockRotation(Session& session, Console&, bool lock) {
  session.lock_rotation = lock;
}

DeviceDecision NoOtherProfile(std::string_view answer, DeviceChoice, const std::string&) {
  return {std::nullopt, answer.empty() ? "no answer" : std::string(answer)};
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
  ProfileOf(*decision.kind).connect(connection);
  result.connected = true;
  result.kind = *decision.kind;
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

ScriptStart StartDevice(DeviceKind kind, Session& session, Console& console) {
  const DeviceProfile& profile = ProfileOf(kind);
  session.pause_on_pc = profile.traits.pause_on_pc;
  return profile.start(session, console);
}

}  // namespace quorvex
