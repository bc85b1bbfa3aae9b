// SPDX-License-Identifier: GPL-3.0-or-later
#include <X11/Xlib.h>
#include "platform/keys/vk_table.h"
#include "core/key_state.h"
