// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/keys/vk_table.h"
#include "serial/my_serial.h"
#include "core/clock.h"
