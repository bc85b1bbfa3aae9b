// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/x11/input_backend_xtest.h"
#include "platform/uinput/input_backend_uinput.h"
