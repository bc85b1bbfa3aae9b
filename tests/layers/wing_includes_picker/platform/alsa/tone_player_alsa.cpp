// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/open_input_backend.h"
