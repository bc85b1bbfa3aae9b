#include "session/connection_manager.h"

#include "core/clock.h"
#include "serial/my_serial.h"

namespace quorvex {

int PortListHeight(int count) {
  return 14 * count + 18;
}

bool ConnectionManager::ConnectPort(const std::string& path, int probe_timeout_ms) {
  serial.OpenLink(path, 115200, Parity::None, 8, StopBits::One, FlowControl::None);
  if (!serial.IsOpen() || !ProbeConsole(probe_timeout_ms)) {
    serial.Close();
    return false;
  }
  session.connected = 1;
  if (session.sound.load()) {
    for (const unsigned frequency : {1000u, 1500u, 2000u}) tone.Beep(frequency, 50);
  }
  // A script left running by an earlier session stops; before any script it is only an error.
  console.SendCommand("stop()");
  return true;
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
  SleepMs(10);
  return false;
}

void ConnectionManager::DrainInput(int quiet_ms, int limit) {
  const uint32_t start = TickCount();
  for (int count = 0; count < limit; ++count) {
    if (serial.rx.ReadChar(quiet_ms) < 0) return;
    if (TickCount() - start >= static_cast<uint32_t>(quiet_ms)) return;
  }
}

void ConnectionManager::Disconnect() {
  if (session.connected.load() && session.sound.load()) {
    for (const unsigned frequency : {2000u, 1500u, 1000u}) tone.Beep(frequency, 50);
  }
  if (session.started.load()) console.StopScript();
  session.connected = 0;
  SleepMs(300);
}

void ConnectionManager::bConnectClick() {
  if (session.connected.load()) {
    Disconnect();
    serial.Close();
    if (set_auto_connect) set_auto_connect(false);
    return;
  }
  const int selected = ports.Selected();
  if (selected < 0 || selected >= ports.Count()) {
    if (show_error) show_error(kNoPortSelected);
    return;
  }
  if (!ConnectPort(ports.Item(selected), kManualProbeTimeout)) {
    // A failed manual attempt is always announced, whatever "Sound" says.
    tone.Beep(1000, 150);
    tone.Beep(700, 150);
  }
}

void ConnectionManager::cbAuto_connectClick(bool ticked) {
  session.searching = ticked;
  if (enable_connect) enable_connect(!ticked);
}

void ConnectionManager::Timer6Timer() {
  const uint32_t listing_start = TickCount();
  const std::vector<std::string> found = list_ports(kPortLimit);
  int remembered = ports.Selected();
  if (found != previous_ports) {
    ports.Rebuild(found);
    if (listing_took) listing_took(TickCount() - listing_start);
  }
  for (int i = 0; i < ports.Count(); ++i) {
    ports.Select(i);
    if (session.searching.load() && !session.connected.load() &&
        ConnectPort(ports.Item(i), kSearchProbeTimeout)) {
      remembered = i;
      break;
    }
  }
  if (remembered >= ports.Count()) remembered = -1;
  if (ports.Selected() != remembered) ports.Select(remembered);
  previous_ports = found;
}

}  // namespace quorvex
