// SPDX-License-Identifier: GPL-3.0-or-later
#include <X11/Xlib.h>
