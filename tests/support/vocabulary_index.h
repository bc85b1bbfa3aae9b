// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The vocabulary items by name, for tests that write rules as a user picks them.

#include <algorithm>
#include <string_view>

#include "core/vocabularies.h"

namespace quorvex {

inline int ActionIndex(std::string_view name) {
  return int(std::find(action_names.begin(), action_names.end(), name) - action_names.begin());
}

inline int ReactionIndex(std::string_view name) {
  return int(std::find(reaction_names.begin(), reaction_names.end(), name) -
             reaction_names.begin());
}

}  // namespace quorvex
