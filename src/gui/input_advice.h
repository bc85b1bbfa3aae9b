// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the window advises where input cannot reach every window: how to make /dev/uinput
// usable on a Debian desktop, and what XTest through Xwayland cannot do.

#include <QString>
#include <QStringList>
#include <string>

#include "platform/open_input_backend.h"

namespace quorvex {

struct InputFacts {
  std::string input_name;        // "X11", "uinput" or "none"
  bool uinput_unusable = false;  // /dev/uinput was wanted and would not open
  bool wayland_session = false;  // XDG_SESSION_TYPE is wayland
};

// The advice, one paragraph a piece; empty when input reaches every window.
QStringList InputAdvice(const InputFacts& facts, const QString& guide_dir);

}  // namespace quorvex
