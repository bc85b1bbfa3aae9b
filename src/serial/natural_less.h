// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string_view>

namespace quorvex {

// Orders names as people count: runs of digits compare by their value, so "ttyUSB2" comes
// before "ttyUSB10"; everything else compares byte by byte.
bool NaturalLess(std::string_view a, std::string_view b);

}  // namespace quorvex
