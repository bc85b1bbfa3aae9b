// SPDX-License-Identifier: GPL-3.0-or-later
#include "devices/profile_chooser.h"

#include <fnmatch.h>

#include "devices/device_profile.h"
#include "devices/device_registry.h"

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
  if (StartsLikePrompt(answer)) {
    return "a command line with a \">\" prompt, no Python console (" + answer.excerpt + ")";
  }
  return "an unknown answer (" + answer.excerpt + ")";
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
    if (ProfileOf(*choice).fits(seen)) return {choice, ""};
    return LeftAlone("set to " + std::string(DeviceKindName(*choice)) + ", but found " +
                     WhatWasFound(seen.answer));
  }
  DeviceChoice chosen;
  Claim surest = Claim::kNo;
  for (const DeviceEntry& entry : Devices()) {
    const Claim claim = entry.profile->claims(seen);
    if (claim > surest) {
      surest = claim;
      chosen = entry.kind;
    }
  }
  if (chosen) return {chosen, ""};
  return LeftAlone(WhatWasFound(seen.answer));
}

DeviceDecision ChooseAfterFailure(DeviceKind failed, std::string_view answer, DeviceChoice choice,
                                  const std::string& path) {
  return ProfileOf(failed).after_failure(answer, choice, path);
}

}  // namespace quorvex
