// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/diagnostics.h"
#include "core/input_backend.h"
#include "platform/keys/key_layout.h"
#include "platform/uinput/xkb_letter_keys.h"

namespace quorvex {

// What the choice of a backend looks at; the defaults are the real session's.
struct InputEnvironment {
  // Reads XDG_SESSION_TYPE, DISPLAY and the XKB_DEFAULT_* variables.
  std::function<const char*(const char*)> env = [](const char* name) { return std::getenv(name); };
  std::string uinput_path = "/dev/uinput";
  // The session's keyboard layout for uinput; without it, the XKB variables and
  // /etc/default/keyboard name it.
  std::optional<XkbNames> layout;
  std::string keyboard_file = "/etc/default/keyboard";
  // Opens uinput at a path with the layout's letters; `why` says what failed. The kernel's by
  // default.
  std::function<std::unique_ptr<InputBackend>(const std::string& path, const LetterKeys& letters,
                                              std::string* why)>
      open_uinput;
};

struct InputChoice {
  std::unique_ptr<InputBackend> backend;  // never null: drops everything when nothing works
  std::string name;                       // "X11", "uinput" or "none"
  std::string no_input_text;  // what is missing, for the window; empty when there is input
  std::string uinput_help;    // how to make /dev/uinput usable; empty when it was not needed
};

// In a Wayland session uinput, which reaches every window (XTest through Xwayland reaches only
// X11 windows), then XTest; elsewhere XTest where an X display opens with the XTEST extension,
// then uinput; else nothing. Reports the backend chosen and why each other was not.
InputChoice ChooseInputBackend(const InputEnvironment& environment, Diagnostics& diagnostics);

// Where the package installs the udev rule that gives the user at the seat /dev/uinput.
inline constexpr char kUinputRulePath[] = "/usr/lib/udev/rules.d/70-quorvex-uinput.rules";

// The text shown where /dev/uinput cannot be opened.
std::string UinputHelpText(const std::string& path);

// The choice in the real session, without reports. `name` (may be null) receives the name of the
// backend chosen.
std::unique_ptr<InputBackend> OpenInputBackend(std::string* name);

}  // namespace quorvex
