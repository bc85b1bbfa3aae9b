// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QIcon>

namespace quorvex {

// The application's icon for the window and the tray: the icon theme's, as the package installs
// it, else the one built into the program.
QIcon AppIcon();

}  // namespace quorvex
