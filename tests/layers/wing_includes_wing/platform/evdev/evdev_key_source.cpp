// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/x11/key_state_x11.h"
