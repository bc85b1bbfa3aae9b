// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Whether a user mode may carry a name: its file, the name followed by ".ini", must be a plain
// file of the modes folder, and must not be the settings file.

#include <string_view>

namespace quorvex {

bool IsStorableModeName(std::string_view name);

}  // namespace quorvex
