// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>

namespace quorvex {

// One rule of a user mode: an action on the phone joined to a reaction on the PC. The first
// sixteen fields are what a mode file stores; the last four are the reaction engine's working
// state, zero in a new rule and never stored.
struct Akcja {
  int8_t action = -1;        // index into action_names; -1: no action chosen (the engine skips it)
  int8_t reaction = -1;      // index into reaction_names; -1: no reaction chosen
  int32_t action_key = 0;    // phone scan code 1..255, or an axis code 300..302
  int32_t reaction_key = 0;  // virtual-key code; the engine uses its low 8 bits
  int32_t acc_min = -1000;   // the axis range, unordered: active strictly between the two
  int32_t acc_max = 1000;
  int32_t acc_speed = 5;        // repeat factor of an axis rule, 1..10
  int8_t action_updown = 0;     // 0 "Press", 1 "Up", -1 "Down"
  int8_t reaction_updown = 0;   // stored and read back, used by nothing
  uint8_t reaction_shift = 0;   // bit 0 SHIFT, bit 1 ALT, bit 2 CTRL
  int32_t reaction_button = 0;  // 0 left, 1 right, 2 middle
  std::string r_command_line;
  uint8_t reaction_follow = 0;  // repeat while the phone key stays down
  uint8_t reaction_tempo = 3;   // repeats per second of a repeating key rule, 1..50
  int32_t r_mouse_move_x = 0;   // wheel amount, x step or x screen position
  int32_t r_mouse_move_y = 0;   // y step or y screen position

  double cycle_start = 0;  // ms: start of the current hold cycle of an axis "Key" rule
  double key_held = 0;     // 1.0 while this rule holds its reaction key down
  double last_update = 0;  // ms: time of the last hold decision
  double repeat_rate = 0;  // repeats per second (0..255) from the latest sample
};

}  // namespace quorvex
