// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/input_advice.h"

#include <QCoreApplication>

#include "gui/search_hint.h"

namespace quorvex {

QStringList InputAdvice(const InputFacts& facts, const QString& guide_dir) {
  QStringList advice;
  if (facts.wayland_session && facts.input_name == "X11") {
    advice << QCoreApplication::translate(
        "quorvex::InputAdvice",
        "In this Wayland session input goes through XTest on Xwayland: it reaches only X11 "
        "windows. Make /dev/uinput usable to reach every window.");
  }
  if (facts.uinput_unusable) {
    // Debian's udev gives the input group only the input devices, not /dev/uinput: the group
    // alone does nothing.
    advice << QCoreApplication::translate(
                  "quorvex::InputAdvice",
                  "To make input through /dev/uinput: load the module (sudo modprobe uinput) and "
                  "install the package's udev rule %1, which gives the user at the seat the "
                  "device; then log out and in again. The input group serves only together with "
                  "a rule that gives that group /dev/uinput (guide: %2).")
                  .arg(QLatin1String(kUinputRulePath), GuidePath(guide_dir, "permissions.md"));
  }
  return advice;
}

}  // namespace quorvex
