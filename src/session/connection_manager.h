#pragma once

// Finding and connecting the phone. A port is the phone when, after a carriage return, it
// answers with the start of a new console prompt (CR LF ">"). The window wires its port list,
// its "Connect" button and its "Auto connect" box to the handlers here; everything runs on the
// window's thread and blocks it while a probe waits.

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/session.h"
#include "core/tone_player.h"
#include "session/console.h"

namespace quorvex {

class MySerial;

// The port list as the connection manager sees it: items are port paths, in the order found.
struct PortListView {
  virtual ~PortListView() = default;
  // Removes every item, adds one per port, and sizes the list to PortListHeight(ports.size()).
  virtual void Rebuild(const std::vector<std::string>& ports) = 0;
  virtual int Count() const = 0;
  virtual std::string Item(int index) const = 0;
  virtual int Selected() const = 0;  // -1 when none is selected
  // Selects an item (-1: none) and repaints the list at once.
  virtual void Select(int index) = 0;
};

// Height in pixels of the port list holding `count` items.
int PortListHeight(int count);

inline constexpr char kNoPortSelected[] = "Select a port first";

struct ConnectionManager {
  static constexpr int kManualProbeTimeout = 2000;
  static constexpr int kSearchProbeTimeout = 50;
  static constexpr int kPortLimit = 256;

  ConnectionManager(Session& session, MySerial& serial, Console& console, TonePlayer& tone,
                    PortListView& ports,
                    std::function<std::vector<std::string>(int capacity)> list_ports)
      : session(session),
        serial(serial),
        console(console),
        tone(tone),
        ports(ports),
        list_ports(std::move(list_ports)) {}

  Session& session;
  MySerial& serial;
  Console& console;
  TonePlayer& tone;
  PortListView& ports;  // rgCOM
  // The ports that can be opened now, at most the given number.
  std::function<std::vector<std::string>(int capacity)> list_ports;
  // Shows an error message (a click on "Connect" with no port selected).
  std::function<void(const std::string&)> show_error;
  // Ticks or unticks "Auto connect"; the box then runs cbAuto_connectClick.
  std::function<void(bool)> set_auto_connect;
  std::function<void(bool)> enable_connect;
  // How long the port listing took, for a hidden diagnostic label.
  std::function<void(uint32_t ms)> listing_took;

  std::vector<std::string> previous_ports;  // the ports found on the last tick of the port timer

  // Opens the port and probes it: true when the session is now connected.
  bool ConnectPort(const std::string& path, int probe_timeout_ms);
  bool ProbeConsole(int timeout_ms);
  // Throws away received bytes until `quiet_ms` pass without one, `quiet_ms` have passed since
  // the drain began, or `limit` bytes were read.
  void DrainInput(int quiet_ms, int limit);
  // Ends the session on the PC side; the caller closes the link afterwards.
  void Disconnect();

  void bConnectClick();
  void cbAuto_connectClick(bool ticked);
  // Tick of the port timer, which runs while not connected.
  void Timer6Timer();
};

}  // namespace quorvex
