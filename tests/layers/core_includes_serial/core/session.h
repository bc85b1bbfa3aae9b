// SPDX-License-Identifier: GPL-3.0-or-later
#include "serial/my_serial.h"
