// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// How a captured PC key is shown: the Windows virtual-key constant's name without "VK_", after
// the held modifiers.

#include <cstdint>
#include <string>
#include <string_view>

#include "core/modifiers.h"

namespace quorvex {

// The table's name of `code`, or empty for the codes it does not name (letters and digits too).
std::string_view KeyName(uint16_t code);

// The name a person knows a key by, as keyboards print it ("Page Up", "Num Lock", "Left Shift"),
// for the keys that have one; empty for letters, digits and punctuation, which show as their
// character, and for codes no keyboard sends.
std::string_view FriendlyKeyName(uint16_t code);

// "SHIFT+", "ALT+ " and "CTRL+" for the held modifiers, in that order, then a blank and the key's
// name (FriendlyKeyName, else KeyName); a code without a name shows as the one character
// (code AND 0x7F).
std::string KeyCaptionText(uint16_t code, uint8_t modifiers);

}  // namespace quorvex
