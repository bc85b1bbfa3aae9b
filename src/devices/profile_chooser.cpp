// SPDX-License-Identifier: GPL-3.0-or-later
#include "devices/profile_chooser.h"

#include <fnmatch.h>

#include "devices/device_registry.h"
#include "devices/microbit/microbit_v1_script.h"

namespace quorvex {

namespace {

std::string ChooseHint() {
  return "device_ports=PORT:" + DeviceNamesAlternatives() +
         " in conf.ini, or --device, chooses a profile";
}

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

DeviceDecision LeftAlone(std::string found) {
  return {std::nullopt, std::move(found) + "; left alone (" + ChooseHint() + ")"};
}

// The escaped answer begins as a new prompt line does: CR LF and ">".
bool PromptLike(const Recognition& answer) {
  return answer.excerpt.starts_with("\\r\\n>");
}

std::string WhatWasFound(const Recognition& answer) {
  switch (answer.kind) {
    case ConsoleKind::kSilent:
      return "no answer";
    case ConsoleKind::kPythonConsole:
      return "a Python console";
    case ConsoleKind::kMicroPython:
      return "MicroPython (" + answer.banner + ")";
    case ConsoleKind::kPlainStream:
      return "a plain stream of samples";
    case ConsoleKind::kUnknown:
      break;
  }
  if (PromptLike(answer)) {
    return "a command line with a \">\" prompt, no Python console (" + answer.excerpt + ")";
  }
  return "an unknown answer (" + answer.excerpt + ")";
}

// Whether the port can be the device that the choice names.
bool Fits(DeviceKind kind, const PortSighting& seen) {
  switch (kind) {
    case DeviceKind::kPhone:
      return PromptLike(seen.answer);
    case DeviceKind::kMicrobit:
      // A running script of an earlier session answers nothing; the upload interrupts it.
      return seen.answer.kind != ConsoleKind::kSilent || seen.usb == kMicrobitUsbId;
    case DeviceKind::kStream:
      return seen.answer.kind == ConsoleKind::kPlainStream;
    case DeviceKind::kBrowser:
      return false;  // the browser comes over the network, never on a port
  }
  return false;
}

// A Python 3 console's answer to the phone's script: a SyntaxError for the Python 2 lines, or,
// when the console was slow to read the script, the NameError of the connect's "stop()" in
// MicroPython's wording (the phone's Python says "is not defined").
bool MicroPythonError(std::string_view answer) {
  return answer.find("SyntaxError") != std::string_view::npos ||
         (answer.starts_with("NameError") &&
          answer.find("isn't defined") != std::string_view::npos);
}

}  // namespace

bool ParseDeviceChoice(std::string_view text, DeviceChoice* choice) {
  text = Trimmed(text);
  if (text == "auto") {
    *choice = std::nullopt;
    return true;
  }
  const std::optional<DeviceKind> kind = DeviceKindNamed(text);
  if (!kind) return false;
  *choice = kind;
  return true;
}

DeviceRules ParseDeviceRules(std::string_view device, std::string_view device_ports,
                             std::vector<std::string>* errors) {
  DeviceRules rules;
  if (!Trimmed(device).empty() && !ParseDeviceChoice(device, &rules.device) && errors) {
    errors->push_back("device=" + std::string(device) + ": not " + DeviceChoicesText());
  }
  while (!device_ports.empty()) {
    const size_t end = device_ports.find(';');
    const std::string_view item = Trimmed(device_ports.substr(0, end));
    device_ports =
        end == std::string_view::npos ? std::string_view() : device_ports.substr(end + 1);
    if (item.empty()) continue;
    // The kind follows the last ':', so a pattern may hold one.
    const size_t colon = item.rfind(':');
    const std::optional<DeviceKind> kind = colon == std::string_view::npos
                                               ? std::nullopt
                                               : DeviceKindNamed(Trimmed(item.substr(colon + 1)));
    const std::string_view pattern =
        colon == std::string_view::npos ? item : Trimmed(item.substr(0, colon));
    if (!kind || pattern.empty()) {
      if (errors) errors->push_back("device_ports: " + std::string(item) + ": not PATTERN:KIND");
      continue;
    }
    rules.ports.push_back({std::string(pattern), *kind});
  }
  return rules;
}

DeviceChoice ChoiceForPort(const DeviceRules& rules, const std::string& path) {
  for (const PortRule& rule : rules.ports) {
    if (fnmatch(rule.pattern.c_str(), path.c_str(), 0) == 0) return rule.kind;
  }
  return rules.device;
}

DeviceDecision ChooseDevice(const PortSighting& seen, DeviceChoice choice) {
  if (choice) {
    if (Fits(*choice, seen)) return {choice, ""};
    return LeftAlone("set to " + std::string(DeviceKindName(*choice)) + ", but found " +
                     WhatWasFound(seen.answer));
  }
  if (seen.usb == kMicrobitUsbId) return {DeviceKind::kMicrobit, ""};
  switch (seen.answer.kind) {
    case ConsoleKind::kPlainStream:
      return {DeviceKind::kStream, ""};
    case ConsoleKind::kMicroPython:
      return {DeviceKind::kMicrobit, ""};
    case ConsoleKind::kPythonConsole:
      // Nothing tells a phone from another Python console without typing into it.
      return {DeviceKind::kPhone, ""};
    case ConsoleKind::kSilent:
    case ConsoleKind::kUnknown:
      break;
  }
  return LeftAlone(WhatWasFound(seen.answer));
}

DeviceDecision ChooseAfterFailure(DeviceKind failed, std::string_view answer, DeviceChoice choice,
                                  const std::string& path) {
  const std::string said = answer.empty() ? "no answer" : std::string(answer);
  switch (failed) {
    case DeviceKind::kPhone:
      if (MicroPythonError(answer) && choice != DeviceKind::kPhone) {
        return {DeviceKind::kMicrobit, ""};
      }
      // The phone's failure reads as it always has: the console's own error line.
      return {std::nullopt, std::string(answer)};
    case DeviceKind::kMicrobit:
      // A v1 that the script does not fit: said as it is, not as a console of another kind.
      if (answer == kMicrobitV1Unsupported) return {std::nullopt, std::string(answer)};
      return {std::nullopt, "a Python console on " + path + " that is no micro:bit (" + said +
                                "); left alone (device_ports=" + path +
                                ":stream, or phone, in conf.ini chooses another profile)"};
    case DeviceKind::kStream:
    case DeviceKind::kBrowser:
      break;
  }
  return {std::nullopt, said};
}

}  // namespace quorvex
