// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace quorvex {

// The fixed lists that give a rule's small integers their names. Indexes are the stored values
// and the item indexes of the editor's lists.

inline constexpr int kActionCount = 28;
inline constexpr int kReactionCount = 12;
inline constexpr int kFirstKeyAction = 3;  // 0..2 are the axes

// Axis codes: never a phone key's scan code.
inline constexpr int32_t kAxisXCode = 300;
inline constexpr int32_t kAxisYCode = 301;
inline constexpr int32_t kAxisZCode = 302;

extern const std::array<std::string_view, kActionCount> action_names;
extern const std::array<int32_t, kActionCount> action_codes;
extern const std::array<std::string_view, kReactionCount> reaction_names;

// Reaction indexes, for code that performs or edits them.
enum ReactionIndex : int8_t {
  kReactionKey = 0,
  kReactionKeyHit = 1,
  kReactionKeyDown = 2,
  kReactionKeyUp = 3,
  kReactionMouse = 4,
  kReactionMousePress = 5,
  kReactionMouseDown = 6,
  kReactionMouseUp = 7,
  kReactionMouseWheel = 8,
  kReactionMouseMoveBy = 9,
  kReactionMouseMoveTo = 10,
  kReactionCommandLine = 11,
};

// Items of the "Work on key:" choice, in item order, and their action_updown values.
extern const std::array<std::string_view, 3> key_mode_names;
int8_t KeyModeItemToUpdown(int item);    // 0 -> 0, 1 -> 1, 2 -> -1; anything else -> 0
int KeyModeUpdownToItem(int8_t updown);  // -1 -> 2, 0 -> 0, 1 -> 1; anything else -> 0

// Items of the mouse-press panel's "Key" choice; the item index is reaction_button itself.
extern const std::array<std::string_view, 3> mouse_button_names;

// The code of action `index`, or 0 for an index outside the list.
int32_t ActionCode(int index);

}  // namespace quorvex
