#pragma once

// One row of the rule editor: the row's controls and the rule it edits, which it owns. The rows
// of the user-mode group are kept in screen order in the editor's list; a row's neighbours there
// are the rows above and below it. `actions` holds a pointer to `rule` for as long as the row
// exists.

#include "core/akcja.h"

class QComboBox;
class QPushButton;
class QRadioButton;

namespace quorvex {

struct ControlPair {
  QComboBox* action_box = nullptr;        // the action vocabulary
  QComboBox* reaction_box = nullptr;      // the reaction vocabulary
  QPushButton* delete_button = nullptr;   // "-"
  QRadioButton* select_button = nullptr;  // selects the row for editing
  Akcja rule;
};

}  // namespace quorvex
