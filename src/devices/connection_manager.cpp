// SPDX-License-Identifier: GPL-3.0-or-later
#include "devices/connection_manager.h"

#include <cerrno>
#include <cstring>

#include "core/clock.h"
#include "serial/my_serial.h"

namespace quorvex {

bool ConnectionManager::ConnectPort(const std::string& path, int probe_timeout_ms,
                                    std::string* failure) {
  if (!OpenPort(path, failure)) return false;
  if (!ProbeConsole(probe_timeout_ms)) {
    // Not the device: whatever else uses this port finds its settings as they were.
    serial.CloseRestoring();
    return false;
  }
  MarkConnected();
  // A script left running by an earlier session stops; before any script it is only an error.
  console.SendCommand("stop()");
  return true;
}

bool ConnectionManager::OpenPort(const std::string& path, std::string* failure) {
  if (failure) failure->clear();
  if (serial.OpenLink(path, 115200, Parity::None, 8, StopBits::One, FlowControl::None, open_wait)) {
    return true;
  }
  if (failure) *failure = std::strerror(serial.open_error != 0 ? int(serial.open_error) : EIO);
  return false;
}

void ConnectionManager::MarkConnected() {
  session.connected = 1;
  if (session.sound.load()) {
    for (const unsigned frequency : {1000u, 1500u, 2000u}) tone.Beep(frequency, 50);
  }
}

bool ConnectionManager::ProbeConsole(int timeout_ms) {
  if (timeout_ms < 10) return false;
  console.SendChar('\r');
  const int first = serial.rx.ReadChar(timeout_ms);
  if (first < 0) return false;
  if (first == '\r' && serial.rx.ReadChar(timeout_ms) == '\n' &&
      serial.rx.ReadChar(timeout_ms) == '>') {
    DrainInput(100, 1000000);
    return true;
  }
  serial.clock().Sleep(10);
  return false;
}

void ConnectionManager::DrainInput(int quiet_ms, int limit) {
  const uint32_t start = serial.clock().Ticks();
  for (int count = 0; count < limit; ++count) {
    if (serial.rx.ReadChar(quiet_ms) < 0) return;
    if (serial.clock().Ticks() - start >= static_cast<uint32_t>(quiet_ms)) return;
  }
}

void ConnectionManager::Disconnect() {
  if (session.connected.load() && session.sound.load()) {
    for (const unsigned frequency : {2000u, 1500u, 1000u}) tone.Beep(frequency, 50);
  }
  if (session.started.load()) console.StopScript();
  session.connected = 0;
  serial.clock().Sleep(300);
}

}  // namespace quorvex
