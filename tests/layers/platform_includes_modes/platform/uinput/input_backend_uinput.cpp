// SPDX-License-Identifier: GPL-3.0-or-later
#include "modes/program_settings.h"
