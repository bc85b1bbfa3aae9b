// SPDX-License-Identifier: GPL-3.0-or-later
// The rule rows of the user-mode group and the floating panels that show the selected rule.

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSlider>
#include <algorithm>
#include <vector>

#include "core/vocabularies.h"
#include "gui/axis_value_bar.h"
#include "gui/mode_editor.h"
#include "modes/mode_file.h"
#include "modes/mode_search.h"
#include "modes/move_mapping.h"

namespace quorvex {

namespace {

void FillList(QComboBox* box, const auto& names) {
  for (std::string_view name : names) {
    box->addItem(QString::fromUtf8(name.data(), qsizetype(name.size())));
  }
}

int Bottom(const QWidget* w) {
  return w->y() + w->height();
}
int Right(const QWidget* w) {
  return w->x() + w->width();
}

constexpr int kPanelSpacing = 5;  // between the panels of a rule

// Puts a bar at `position` without running its change handler; the bar clamps to its range.
int SetQuietly(QSlider* bar, int position) {
  const QSignalBlocker quiet(bar);
  bar->setValue(position);
  return bar->value();
}

void SetRangeQuietly(QSlider* bar, int min, int max) {
  const QSignalBlocker quiet(bar);
  bar->setRange(min, max);
}

}  // namespace

void ModeEditor::Store(const std::function<void(Akcja&)>& change) {
  if (edited_action_ == nullptr) return;
  user_mode_.Change(user_mode_.IndexOf(edited_action_), change);
}

size_t ModeEditor::IndexOf(const ControlPair* row) const {
  size_t i = 0;
  for (const ControlPair& r : rows_) {
    if (&r == row) return i;
    ++i;
  }
  return i;
}

const Akcja& ModeEditor::RuleOf(const ControlPair* row) const {
  return user_mode_.rule(IndexOf(row));
}

ControlPair* ModeEditor::AddRuleRow() {
  user_mode_.AddRule();
  return AddRowWidgets();
}

ControlPair* ModeEditor::AddRowWidgets() {
  ControlPair& row = rows_.emplace_back();
  ControlPair* const self = &row;
  const int index = int(rows_.size()) - 1;
  const QString suffix = QString::number(index);
  row.action_box = new QComboBox(gbUser_);
  row.action_box->setObjectName(QStringLiteral("cbUserAction") + suffix);
  row.reaction_box = new QComboBox(gbUser_);
  row.reaction_box->setObjectName(QStringLiteral("cbUserReaction") + suffix);
  row.delete_button = new QPushButton(bDeleteUser_->text(), gbUser_);
  row.delete_button->setObjectName(QStringLiteral("bDeleteUser") + suffix);
  row.select_button = new QRadioButton(gbUser_);
  row.select_button->setObjectName(QStringLiteral("cbSelectAction") + suffix);
  FillList(row.action_box, action_names);
  FillList(row.reaction_box, reaction_names);
  row.action_box->setCurrentIndex(-1);
  row.reaction_box->setCurrentIndex(-1);
  row.action_box->setToolTip(tr("What the phone does: a key, or a tilt of an axis"));
  row.reaction_box->setToolTip(tr("What the PC does then"));
  row.delete_button->setToolTip(tr("Delete this rule"));
  row.select_button->setToolTip(tr("Shows this rule's settings"));

  const int top =
      rows_.size() == 1 ? cbUserAction_->y() : Bottom(std::prev(rows_.end(), 2)->action_box) + 2;
  row.action_box->setGeometry(Right(cbSelectAction_) + 2, top, cbUserAction_->width(),
                              cbUserAction_->height());
  row.reaction_box->setGeometry(cbUserReaction_->x(), top, cbUserReaction_->width(),
                                cbUserAction_->height());
  row.delete_button->setGeometry(bDeleteUser_->x(), top + 3, bDeleteUser_->width(),
                                 bDeleteUser_->height());
  row.select_button->setGeometry(cbSelectAction_->x(), top + 3, cbSelectAction_->width(),
                                 cbSelectAction_->height());
  gbUser_->resize(gbUser_->width(), Bottom(row.action_box) + 10);
  row_buttons_->addButton(row.select_button);

  // Only the user's own choices run the handlers; selecting items in code runs none.
  QObject::connect(row.action_box, &QComboBox::activated, row.action_box,
                   [this, self] { cbUserActionChange(self); });
  QObject::connect(row.reaction_box, &QComboBox::activated, row.reaction_box,
                   [this, self] { cbUserActionChange(self); });
  QObject::connect(row.select_button, &QRadioButton::clicked, row.select_button,
                   [this, self] { cbUserActionChange(self); });
  QObject::connect(row.delete_button, &QPushButton::clicked, row.delete_button, [this, self] {
    row_to_remove_ = self;
    if (env_.wake_status_tick) env_.wake_status_tick();
  });

  for (QWidget* w : std::initializer_list<QWidget*>{row.action_box, row.reaction_box,
                                                    row.delete_button, row.select_button}) {
    w->show();
  }
  return self;
}

ControlPair* ModeEditor::DeleteRuleRow(ControlPair* row) {
  if (row == nullptr) return nullptr;
  auto it =
      std::find_if(rows_.begin(), rows_.end(), [row](const ControlPair& r) { return &r == row; });
  if (it == rows_.end()) return rows_.empty() ? nullptr : &rows_.back();

  for (auto below = std::next(it); below != rows_.end(); ++below) {
    const int top = below->action_box->y() - below->action_box->height() - 2;
    below->action_box->move(below->action_box->x(), top);
    below->reaction_box->move(below->reaction_box->x(), top);
    below->delete_button->move(below->delete_button->x(), top + 3);
    below->select_button->move(below->select_button->x(), top + 3);
  }
  const size_t index = IndexOf(row);
  if (edited_action_ == &user_mode_.rule(index)) edited_action_ = nullptr;
  user_mode_.DeleteRule(index);
  DeleteRowWidgets(it);

  if (rows_.empty()) return nullptr;
  gbUser_->resize(gbUser_->width(), Bottom(rows_.back().action_box) + 10);
  return &rows_.back();
}

void ModeEditor::DeleteRowWidgets(std::list<ControlPair>::iterator row) {
  if (current_action_box_ == row->action_box) current_action_box_ = nullptr;
  if (row_to_remove_ == &*row) row_to_remove_ = nullptr;
  delete row->reaction_box;
  delete row->delete_button;
  delete row->select_button;
  delete row->action_box;
  rows_.erase(row);
}

// The rows go, and the mode with them: no rule is left for the reaction engine.
void ModeEditor::DeleteAllRows() {
  edited_action_ = nullptr;
  while (!rows_.empty()) DeleteRowWidgets(std::prev(rows_.end()));
  user_mode_.Clear();
}

ControlPair* ModeEditor::RowOf(const QComboBox* action_box) {
  for (ControlPair& row : rows_) {
    if (row.action_box == action_box) return &row;
  }
  return nullptr;
}

int ModeEditor::RowTopOnForm(const ControlPair* row) const {
  return row == nullptr ? gbUser_->y() : gbUser_->y() + row->action_box->y();
}

void ModeEditor::cbUserActionChange(ControlPair* row) {
  current_action_box_ = row->action_box;
  row->select_button->setChecked(true);
  edited_action_ = user_mode_.rule_ptr(IndexOf(row));
  const int a = row->action_box->currentIndex();
  const int r = row->reaction_box->currentIndex();
  Store([&](Akcja& rule) {
    rule.action = int8_t(a);
    rule.action_key = ActionCode(a);
    rule.reaction = int8_t(r);
  });

  ShowActionPanel(nullptr);
  ShowReactionPanel(nullptr);
  ShowRule(*edited_action_, r);

  if (row == &rows_.back() && a >= 0) AddRuleRow();
  ShowUserHelp();
  UpdateLiveValue();
}

// Puts the rule's stored values into the panels without running their handlers, so that showing
// a rule changes nothing in it; only a value that a control has to clamp is stored clamped.
void ModeEditor::ShowRule(const Akcja& rule, int r) {
  const int a = rule.action;
  if (a >= 0 && a < kFirstKeyAction) {
    ShowActionPanel(gbActionAcc_);
    int p = SetQuietly(tbMinAcc_, rule.acc_min);
    tbMinAccChange(p, p != rule.acc_min);
    p = SetQuietly(tbMaxAcc_, rule.acc_max);
    tbMaxAccChange(p, p != rule.acc_max);
    const int before = tbRAccRepeat_->value();
    p = SetQuietly(tbRAccRepeat_, rule.acc_speed);
    if (p != before) tbRAccRepeatChange(p, false);
    if (p != rule.acc_speed) Store([p](Akcja& x) { x.acc_speed = p; });
    ShowReactionPanel(gbRAccPress_);
  } else if (a >= kFirstKeyAction) {
    const QSignalBlocker quiet(rgActionKeyModeButtons_);
    rgActionKeyModeButtons_->button(KeyModeUpdownToItem(rule.action_updown))->setChecked(true);
    eReactionKeyKeyDown(uint16_t(rule.reaction_key), rule.reaction_shift);
    if (r != kReactionKey) ShowActionPanel(gbActionKey_);
    const int p = SetQuietly(tbReactionTempo_, rule.reaction_tempo);
    tbReactionTempoChange(p, p != rule.reaction_tempo);
    ShowReactionPanel(gbRRepeat_);
  }

  if (r >= kReactionKey && r <= kReactionKeyUp) {
    eReactionKeyKeyDown(uint16_t(rule.reaction_key), rule.reaction_shift);
    {
      const QSignalBlocker quiet(cbReacionKeyRepeat_);
      cbReacionKeyRepeat_->setChecked(rule.reaction_follow != 0);
    }
    cbReacionKeyRepeatClick(rule.reaction_follow != 0, false);
    ShowReactionPanel(gbReactionKey_);
  } else if (r >= kReactionMouse && r <= kReactionMouseUp) {
    const QSignalBlocker quiet(rgReactionMouseKeyButtons_);
    if (QAbstractButton* item = rgReactionMouseKeyButtons_->button(rule.reaction_button)) {
      item->setChecked(true);
    }
    ShowReactionPanel(rgReactionMouse_);
  } else if (r == kReactionMouseWheel) {
    const int wanted = -(rule.r_mouse_move_x / 120);
    const int p = SetQuietly(tbRMouseWheel_, wanted);
    tbRMouseWheelChange(p, p != wanted);
    ShowReactionPanel(rgRMouseWheel_);
  } else if (r == kReactionMouseMoveBy) {
    SetRangeQuietly(rbRMouseMoveX_, -kMoveBarMax, kMoveBarMax);
    SetRangeQuietly(rbRMouseMoveY_, -kMoveBarMax, kMoveBarMax);
    const int wx = MovePositionOfStep(rule.r_mouse_move_x);
    const int wy = MovePositionOfStep(rule.r_mouse_move_y);
    int p = SetQuietly(rbRMouseMoveX_, wx);
    rbRMouseMoveXChange(p, p != wx);
    p = SetQuietly(rbRMouseMoveY_, wy);
    rbRMouseMoveYChange(p, p != wy);
    ShowReactionPanel(gbReactionMouseMove_);
  } else if (r == kReactionMouseMoveTo) {
    // Until the first status tick the screen's size is unknown; no position is clamped then.
    const int w = screen_width_, h = screen_height_;
    SetRangeQuietly(rbRMouseMoveX_, 0, w > 0 ? w : std::max(0, rule.r_mouse_move_x));
    SetRangeQuietly(rbRMouseMoveY_, 0, h > 0 ? h : std::max(0, rule.r_mouse_move_y));
    int p = SetQuietly(rbRMouseMoveX_, rule.r_mouse_move_x);
    rbRMouseMoveXChange(p, p != rule.r_mouse_move_x);
    p = SetQuietly(rbRMouseMoveY_, rule.r_mouse_move_y);
    rbRMouseMoveYChange(p, p != rule.r_mouse_move_y);
    ShowReactionPanel(gbReactionMouseMove_);
  } else if (r == kReactionCommandLine) {
    {
      const QSignalBlocker quiet(mCommandLine_);
      mCommandLine_->setPlainText(QString::fromStdString(rule.r_command_line));
    }
    ShowReactionPanel(gbRCommandLine_);
  } else {
    ShowReactionPanel(nullptr);
  }
}

void ModeEditor::ShowActionPanel(QWidget* panel) {
  if (action_panel_ != nullptr) action_panel_->hide();
  if (panel != nullptr) {
    FitPanel(panel);  // its texts in the font it has now
    panel->show();
  }
  action_panel_ = panel;
  PlacePanels();
  if (env_.wake_status_tick) env_.wake_status_tick();  // the window fits the new panel
}

void ModeEditor::ShowReactionPanel(QWidget* panel) {
  if (panel != nullptr) FitPanel(panel);  // its texts in the font it has now
  if (panel == gbRRepeat_ || panel == gbRAccPress_) {
    panel->show();
    PlacePanels();
    return;
  }
  if (reaction_panel_ != nullptr) reaction_panel_->hide();
  if (panel != nullptr) {
    panel->show();
  } else {
    gbRRepeat_->hide();
    gbRAccPress_->hide();
  }
  reaction_panel_ = panel;
  PlacePanels();
  if (env_.wake_status_tick) env_.wake_status_tick();  // the window fits the new panel
}

// The shown rule's panels stand one under the other beside the rule group, the action's first,
// then the reaction's and its repeat, level with the selected row as far as the room lets them.
void ModeEditor::PlacePanels() {
  std::vector<QWidget*> column;
  for (QWidget* panel : {action_panel_, reaction_panel_, static_cast<QWidget*>(gbRRepeat_),
                         static_cast<QWidget*>(gbRAccPress_)}) {
    if (panel != nullptr && panel->isVisibleTo(env_.form)) column.push_back(panel);
  }
  if (column.empty()) return;
  int height = -kPanelSpacing;
  for (const QWidget* panel : column) height += panel->height() + kPanelSpacing;
  const int aligned = RowTopOnForm(RowOf(current_action_box_)) - column.front()->height() / 4;
  const int room = room_.isValid() ? room_.height() : Room().height();
  int top = std::max(0, std::min(aligned, room - height));
  for (QWidget* panel : column) {
    panel->move(Right(gbUser_) + 3, top);
    top += panel->height() + kPanelSpacing;
  }
}

QSize ModeEditor::PanelColumnRoom() {
  int width = 0, reaction = 0;
  for (QGroupBox* panel : {gbActionAcc_, gbActionKey_, gbRRepeat_, gbRAccPress_}) {
    FitPanel(panel);
    width = std::max(width, panel->width());
  }
  for (QGroupBox* panel :
       {gbReactionKey_, rgReactionMouse_, gbReactionMouseMove_, rgRMouseWheel_, gbRCommandLine_}) {
    FitPanel(panel);
    width = std::max(width, panel->width());
    reaction = std::max(reaction, panel->height());
  }
  // An axis rule shows its range, the reaction and the repeat by acceleration; a key rule its
  // key mode, the reaction and the repeat while held.
  const int action_and_repeat =
      std::max(gbActionAcc_->height() + kPanelSpacing + gbRAccPress_->height(),
               gbActionKey_->height() + kPanelSpacing + gbRRepeat_->height());
  return {width, reaction + kPanelSpacing + action_and_repeat};
}

void ModeEditor::RemovePendingRow() {
  if (row_to_remove_ == nullptr) return;
  DeleteRuleRow(row_to_remove_);
  if (rows_.empty()) AddRuleRow();
  row_to_remove_ = nullptr;
  edited_action_ = nullptr;
  if (rows_.back().action_box->currentIndex() >= 0) cbUserActionChange(&rows_.back());
}

void ModeEditor::TrackPointTo() {
  if (bRMouseMouseShow_->text() == tr("Point to")) return;
  int x = 0, y = 0;
  if (env_.pointer_pos && env_.pointer_pos(&x, &y)) {
    rbRMouseMoveX_->setValue(x);
    rbRMouseMoveY_->setValue(y);
  }
  if (env_.right_button_down && env_.right_button_down()) {
    bRMouseMouseShow_->setText(tr("Point to"));
  }
}

// A file with n rules gives n + 1 rows, one without rules two empty rows; adding the rows is no
// change of the mode. A mode that may not be written is shown, its rules working, but not
// edited.
void ModeEditor::LoadModeFile(const std::string& name) {
  DeleteAllRows();
  user_mode_.Load(env_.modes_dir, name);
  for (size_t i = 0; i < user_mode_.size(); ++i) {
    const Akcja& rule = user_mode_.rule(i);
    ControlPair* row = AddRowWidgets();
    row->action_box->setCurrentIndex(rule.action < kActionCount ? rule.action : -1);
    row->reaction_box->setCurrentIndex(rule.reaction < kReactionCount ? rule.reaction : -1);
  }
  if (user_mode_.size() == 0) AddRuleRow();
  AddRuleRow();
  gbUser_->setEnabled(user_mode_.writable());
}

void ModeEditor::ShowLiveSample(const XYZ& sample, bool streaming) {
  live_sample_ = sample;
  streaming_ = streaming;
  UpdateLiveValue();
}

void ModeEditor::SetScreenSize(int32_t width, int32_t height) {
  screen_width_ = width;
  screen_height_ = height;
}

void ModeEditor::UpdateLiveValue() {
  const Akcja* rule = edited_action_;
  const bool axis = rule != nullptr && rule->action >= 0 && rule->action < kFirstKeyAction &&
                    gbActionAcc_->isVisibleTo(env_.form);
  const bool streaming = streaming_;
  live_value_->setVisible(axis && streaming);
  if (!axis || !streaming) return;
  const int values[] = {live_sample_.x, live_sample_.y, live_sample_.z};
  live_value_->Show(rule->acc_min, rule->acc_max, values[rule->action]);
}

}  // namespace quorvex
