// SPDX-License-Identifier: GPL-3.0-or-later
// The change handlers of the editor's panels. Each stores into the edited rule, under the lock of
// `actions`, and refreshes its label; with no rule being edited only the label changes.

#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>

#include "core/vocabularies.h"
#include "gui/mode_editor.h"
#include "modes/mode_file.h"
#include "modes/move_mapping.h"

namespace quorvex {

void ModeEditor::tbMinAccChange(int position, bool store) {
  lBeginAcc_->setNum(position);
  if (store) Store([position](Akcja& rule) { rule.acc_min = position; });
}

void ModeEditor::tbMaxAccChange(int position, bool store) {
  lEndAcc_->setNum(position);
  if (store) Store([position](Akcja& rule) { rule.acc_max = position; });
}

void ModeEditor::rgActionKeyModeClick(int item) {
  Store([item](Akcja& rule) { rule.action_updown = KeyModeItemToUpdown(item); });
}

void ModeEditor::rgReactionMouseKeyClick(int item) {
  Store([item](Akcja& rule) { rule.reaction_button = item; });
}

void ModeEditor::cbReacionKeyRepeatClick(bool checked, bool store) {
  tbReactionTempo_->setEnabled(checked);
  if (store) Store([checked](Akcja& rule) { rule.reaction_follow = checked ? 1 : 0; });
}

void ModeEditor::tbReactionTempoChange(int position, bool store) {
  lRepeatTemp_->setText(tr("%1 hit/second").arg(position));
  if (store) Store([position](Akcja& rule) { rule.reaction_tempo = uint8_t(position); });
}

void ModeEditor::rbRMouseMoveXChange(int position, bool store) {
  const bool by = edited_action_ != nullptr && edited_action_->reaction == kReactionMouseMoveBy;
  const int value = by ? MoveStepOfPosition(position) : position;
  lRMouseMoveX_->setNum(value);
  if (store) Store([value](Akcja& rule) { rule.r_mouse_move_x = value; });
}

void ModeEditor::rbRMouseMoveYChange(int position, bool store) {
  const bool by = edited_action_ != nullptr && edited_action_->reaction == kReactionMouseMoveBy;
  const int value = by ? MoveStepOfPosition(position) : position;
  lRMouseMoveY_->setNum(value);
  if (store) Store([value](Akcja& rule) { rule.r_mouse_move_y = value; });
}

void ModeEditor::bRMouseMouseShowClick() {
  const QString point_to = tr("Point to");
  bRMouseMouseShow_->setText(bRMouseMouseShow_->text() == point_to ? tr("Press right") : point_to);
  if (env_.wake_status_tick) env_.wake_status_tick();
}

bool ModeEditor::NeedsStatusTick() const {
  return row_to_remove_ != nullptr || button_to_free_ != nullptr ||
         bRMouseMouseShow_->text() != tr("Point to");
}

void ModeEditor::tbRMouseWheelChange(int position, bool store) {
  lRMouseWheel_->setNum(-position);
  if (store) Store([position](Akcja& rule) { rule.r_mouse_move_x = -position * 120; });
}

void ModeEditor::tbRAccRepeatChange(int position, bool store) {
  lRAccRepeat_->setText(tr("Repeat tempo= %1 * acc").arg(position));
  if (store) {
    Store([position](Akcja& rule) {
      rule.acc_speed = position;
      rule.reaction_follow = 1;
    });
  }
}

// The rule holds the command as its file can keep it (line breaks and tabs as blanks, at most
// kMaxCommandLine bytes), so it runs the same before and after the mode is saved and loaded.
void ModeEditor::mCommandLineChange() {
  const std::string text = StorableCommandLine(mCommandLine_->toPlainText().toStdString());
  Store([&text](Akcja& rule) { rule.r_command_line = text; });
}

void ModeEditor::bCmdTestClick() {
  if (env_.run_command) env_.run_command(mCommandLine_->toPlainText().toStdString());
}

}  // namespace quorvex
