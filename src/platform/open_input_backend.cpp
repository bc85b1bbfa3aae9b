// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/open_input_backend.h"

#include <cstring>
#include <string>

#include "core/stderr_diagnostics.h"
#include "platform/uinput/input_backend_uinput.h"
#include "platform/x11/input_backend_xtest.h"
#include "platform/x11/xtest_holds.h"

namespace quorvex {

namespace {

LetterKeys UinputLetters(const InputEnvironment& e, Diagnostics& diagnostics) {
  const XkbNames names = e.layout ? *e.layout : UserXkbNames(e.env, e.keyboard_file);
  if (std::optional<LetterKeys> letters = XkbLetterKeys(names)) return *letters;
  diagnostics.Report(DiagLevel::kWarning,
                     "The keyboard layout \"" + names.layout +
                         "\" could not be read; letters go to their places on a US keyboard");
  return {};
}

// What an instance that ended without letting go (killed, crashed) left held is ours to release:
// nobody else would.
void ReportReleased(const XTestHolds& released, Diagnostics& diagnostics) {
  if (released.keys == 0 && released.buttons == 0) return;
  auto counted = [](int n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
  };
  std::string what = released.keys > 0 ? counted(released.keys, "key", "keys") : "";
  if (released.buttons > 0) {
    if (!what.empty()) what += " and ";
    what += counted(released.buttons, "mouse button", "mouse buttons");
  }
  diagnostics.Report(DiagLevel::kWarning,
                     "Released " + what +
                         " left held through XTest, by an earlier run that ended "
                         "without letting go");
}

}  // namespace

std::string UinputHelpText(const std::string& path) {
  // Debian's udev gives the input group the input devices, not /dev/uinput: the group alone
  // does nothing.
  return "To make input through " + path +
         ": load the module (sudo modprobe uinput) and install the package's udev rule " +
         kUinputRulePath +
         ", which gives the user at the seat the device (TAG+=\"uaccess\"); then log out and in "
         "again. The input group serves only together with a rule that gives that group the "
         "device (see permissions.md).";
}

InputChoice ChooseInputBackend(const InputEnvironment& e, Diagnostics& diagnostics) {
  InputChoice choice;
  const char* session_type = e.env("XDG_SESSION_TYPE");
  const bool wayland = session_type && std::strcmp(session_type, "wayland") == 0;
  const char* display = e.env("DISPLAY");

  XTestOpenFailure x_failure = XTestOpenFailure::kNoDisplay;
  std::string x_why = "no X display";
  auto try_xtest = [&] {
    if (display && *display) choice.backend = OpenXTestBackend(display, &x_failure);
    if (x_failure == XTestOpenFailure::kNoExtension) x_why = "no XTEST extension";
    if (choice.backend) choice.name = "X11";
    return choice.backend != nullptr;
  };
  std::string u_why;
  bool u_tried = false;
  auto try_uinput = [&] {
    u_tried = true;
    const LetterKeys letters = UinputLetters(e, diagnostics);
    choice.backend = e.open_uinput ? e.open_uinput(e.uinput_path, letters, &u_why)
                                   : OpenUinputBackend(e.uinput_path, letters, &u_why);
    if (choice.backend) choice.name = "uinput";
    return choice.backend != nullptr;
  };

  const std::string no_uinput = "no writable " + e.uinput_path;
  if (wayland) {
    if (!try_uinput()) try_xtest();
  } else if (!try_xtest()) {
    try_uinput();
  }

  if (choice.name == "uinput") {
    diagnostics.Report(DiagLevel::kInfo, wayland ? "Input through uinput: in a Wayland session "
                                                   "it reaches every window"
                                                 : "Input through uinput");
    diagnostics.Report(DiagLevel::kInfo,
                       wayland ? std::string("XTest not used: through Xwayland it reaches only "
                                             "X11 windows")
                               : "XTest not used: " + x_why);
  } else if (choice.name == "X11") {
    diagnostics.Report(wayland ? DiagLevel::kWarning : DiagLevel::kInfo,
                       wayland ? "Input through XTest: in this Wayland session it reaches only "
                                 "X11 windows"
                               : "Input through XTest on the X display");
    if (!u_tried) diagnostics.Report(DiagLevel::kInfo, "uinput not used: the X display has XTest");
    ReportReleased(ReleaseXTestHolds(display), diagnostics);
  }
  if (u_tried && choice.name != "uinput") {
    choice.uinput_help = UinputHelpText(e.uinput_path);
    diagnostics.Report(choice.backend ? DiagLevel::kWarning : DiagLevel::kError,
                       "uinput not used: " + u_why + ". " + choice.uinput_help);
  }
  if (!choice.backend) {
    choice.no_input_text = "No input: " + x_why + " and " + no_uinput;
    choice.backend = std::make_unique<NullInputBackend>();
    choice.name = "none";
    diagnostics.Report(DiagLevel::kError, choice.no_input_text);
  }
  return choice;
}

std::unique_ptr<InputBackend> OpenInputBackend(std::string* name) {
  NullDiagnostics silent;
  InputChoice choice = ChooseInputBackend(InputEnvironment{}, silent);
  if (name) *name = choice.name;
  return std::move(choice.backend);
}

}  // namespace quorvex
