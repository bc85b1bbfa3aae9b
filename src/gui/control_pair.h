// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// One row of the rule editor: the row's controls. The rows of the user-mode group are kept in
// screen order in the editor's list, one per rule of the shown user mode (UserMode), so that a
// row's place in the list is its rule's index there.

class QComboBox;
class QPushButton;
class QRadioButton;

namespace quorvex {

struct ControlPair {
  QComboBox* action_box = nullptr;        // the action vocabulary
  QComboBox* reaction_box = nullptr;      // the reaction vocabulary
  QPushButton* delete_button = nullptr;   // "-"
  QRadioButton* select_button = nullptr;  // selects the row for editing
};

}  // namespace quorvex
