// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The user-mode side of the window: the mode list `rgMode` with its "Add" and "-" buttons, the
// name box and help label, and the rule editor `gbUser` with its rows and floating panels.
//
// Everything here runs on the window's thread. The rules belong to the shown user mode
// (UserMode), which publishes them in the engine's rule list for the reaction thread and changes
// them under that list's guard; the rows (ControlPair) are its view, row k showing rule k. A mode's
// file is written when the user changed the mode and it is left, never otherwise, and never when
// it did not read in full (mode_file_kind.h); a save that fails is shown to the user.
//
// The mode list, the rule group and the floating panels are placed on `form` beside each other,
// each sized by its own layout and font, so that the panels can line up with the selected row. A
// widget is never destroyed inside its own signal: a row's "-" only marks the row (`row_to_remove`)
// and a mode's "-" hands its button over
// (`button_to_free`); the window's status tick finishes both, running only while such work
// waits (`wake_status_tick` starts it).

#include <QCoreApplication>
#include <QSize>
#include <cstdint>
#include <functional>
#include <list>
#include <string>
#include <vector>

#include "core/xyz.h"
#include "gui/control_pair.h"
#include "modes/atomic_file.h"
#include "modes/mode_file_kind.h"
#include "modes/mode_search.h"
#include "modes/user_mode.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QSlider;
class QString;
class QWidget;

namespace quorvex {
class AxisValueBar;
// Sizes a floating panel to its layout and its caption, in the font it has now.
void FitPanel(QWidget* panel);
struct Akcja;

struct ModeEditorEnv {
  QWidget* form;  // parent of every control made here
  // The rules of the user mode shown, published for the reaction engine under the list's guard.
  ThreadSafeVar<std::vector<Akcja*>>& rules;
  QWidget* gbMouseSmooth;                           // the window's "Mouse" panel, shown for mode 0
  std::function<void(int32_t mode)> set_mode = {};  // the mode selected, for the engine
  std::function<void(const std::string& name)> mode_renamed = {};  // the user mode shown's new name
  std::function<bool(int* x, int* y)> pointer_pos = {};            // the pointer's screen position
  std::function<bool()> right_button_down = {};              // the right button, whoever has focus
  std::function<void(const std::string&)> run_command = {};  // "Test"; empty: nothing starts
  std::string modes_dir = {};                                // where the mode files live
  std::function<void()> wake_status_tick = {};  // work for the window's status tick is waiting
  // A failed save or delete, named with its file and reason; empty: a non-blocking message box.
  std::function<void(const std::string&)> show_error = {};
  // A yes-or-no question whose yes runs `yes`; empty: a non-blocking message box.
  std::function<void(const std::string& question, std::function<void()> yes)> confirm = {};
  const FileWriter* writer = &SystemFileWriter();  // how mode files are written
  int mode_list_left = 444;                        // where the mode list stands on the form
  int mode_list_top = 4;
};

class ModeEditor {
  Q_DECLARE_TR_FUNCTIONS(ModeEditor)

 public:
  // Builds the mode list with "Mouse", "LFS mouse" and the placeholder "User" ("Mouse"
  // selected), "Add", the help label, the name box, the code label, the user-mode group with its
  // hidden row templates and headings, and every panel of the rule editor, all hidden but the
  // list and its buttons.
  explicit ModeEditor(ModeEditorEnv env);
  ~ModeEditor();
  ModeEditor(const ModeEditor&) = delete;
  ModeEditor& operator=(const ModeEditor&) = delete;

  // --- The mode list.
  void RemovePlaceholder();  // the third item of the design
  void AddModeToList(const std::string& name);
  // The modes that a search of the mode folder found, in its order.
  void AddModesToList(const std::vector<ModeEntry>& modes);
  int ModeCount() const;
  std::string ModeName(int index) const;
  int SelectedMode() const;  // -1 when no item is selected
  // Selects item `index` (past the end: the last; below 0: "Mouse") and runs rgModeClick when
  // the selection changes, as a selection by the user would.
  void SelectMode(int index);
  // The mode saved in conf.ini: the item named `name`, or "Mouse" when no item has that name any
  // more; by `index` alone when no name was saved.
  void SelectSavedMode(int index, const std::string& name);
  // The item of the mode of this name ("Mouse", "LFS mouse" or a user mode); -1: none.
  int FindMode(const std::string& name) const;
  // Shows the selected mode, once per selection: run again for the mode already shown, it only
  // saves that mode's changes.
  void rgModeClick();
  // The shown mode's changes to its file, before the window closes; the caller tells a failure.
  SaveResult SaveForClose();
  void bAddModeClick();
  // The "-" of item `index` (>= 2): asks, and deletes the mode if the answer is yes.
  void bDeleteModeClick(int index);
  void eModeNameChange();
  static QString NameHint();  // the name box's hint while its name is good
  void ShowModePanel(QWidget* panel);
  // The room of the largest mode on `form`, from its top left corner: the list and "Add", and
  // beside them the Mouse panel over its help, the LFS help, or a new user mode with the
  // tallest column of a rule's panels. The rule's panels stay inside it as far as they can.
  QSize Room();

  // --- The rule editor.
  ControlPair* AddRuleRow();
  // Removes `row` and its rule; returns the new last row, or null when none is left.
  ControlPair* DeleteRuleRow(ControlPair* row);
  void DeleteAllRows();
  void cbUserActionChange(ControlPair* row);
  void ShowActionPanel(QWidget* panel);
  void ShowReactionPanel(QWidget* panel);
  // Key capture of the reaction key box: `code` a virtual-key code, `modifiers` bit 0 SHIFT,
  // bit 1 ALT, bit 2 CTRL.
  void eReactionKeyKeyDown(uint16_t code, uint8_t modifiers);

  // --- Run by the window's status tick.
  void RemovePendingRow();
  void TrackPointTo();
  void FreePendingButton();
  // A row or a button waits for removal, or "Point to" is tracking the pointer.
  bool NeedsStatusTick() const;
  // The latest sample against the edited axis rule's range, while the phone streams.
  void UpdateLiveValue();
  // The latest sample, as the controller reported it to the window.
  // The latest sample, and whether the device streams now (its script started and not paused).
  void ShowLiveSample(const XYZ& sample, bool streaming);
  // The screen the modes place the pointer on, which bounds "Move to"'s position.
  void SetScreenSize(int32_t width, int32_t height);

  const std::list<ControlPair>& rows() const { return rows_; }
  const UserMode& user_mode() const { return user_mode_; }
  const Akcja& RuleOf(const ControlPair* row) const;
  const Akcja* edited_action() const { return edited_action_; }

  QWidget* mode_panel() const { return mode_panel_; }
  QWidget* action_panel() const { return action_panel_; }
  QWidget* reaction_panel() const { return reaction_panel_; }
  QWidget* gbRRepeat() const;
  QWidget* bAddMode() const;
  QWidget* gbRCommandLine() const;
  QWidget* lHelp() const;
  QSlider* tbMinAcc() const { return tbMinAcc_; }
  QSlider* tbMaxAcc() const { return tbMaxAcc_; }

 private:
  struct ModeItem {
    QRadioButton* button;
    QPushButton* delete_button;  // null for the built-in modes and the placeholder
    std::string name;            // the button shows it with the mark of its kind
    ModeFileKind kind = ModeFileKind::kWhole;
  };

  void BuildModeList();
  void BuildUserGroup();
  void BuildActionPanels();
  void BuildReactionPanels();
  void BuildRepeatPanels();
  void ConnectPanels();
  QGroupBox* Panel(const char* name, const QString& caption);
  int BesideList() const;  // where what the mode shows begins, right of the list
  // The widest panel, and the tallest column of the action's, the reaction's and the repeat's.
  QSize PanelColumnRoom();
  void PlacePanels();

  QRadioButton* NewModeButton(const std::string& text);
  // An item and its "-" at the end of the list, not yet placed.
  void AppendModeItem(const std::string& name, ModeFileKind kind);
  void PlaceModeItems();
  void PlaceDeleteButtons();
  void SaveShownMode();
  void DeleteMode(const QPushButton* delete_button);
  void ShowError(const std::string& text);
  void ShowUserHelp();
  bool ModeNameTaken(const std::string& name) const;
  void MarkModeName(const QString& problem);
  void LoadModeFile(const std::string& name);
  // The controls of a new last row, for the rule of the same index.
  ControlPair* AddRowWidgets();
  void DeleteRowWidgets(std::list<ControlPair>::iterator row);

  ControlPair* RowOf(const QComboBox* action_box);
  size_t IndexOf(const ControlPair* row) const;
  int RowTopOnForm(const ControlPair* row) const;
  void ShowRule(const Akcja& rule, int reaction);
  // Changes a stored field of the edited rule under the lock of `actions`; nothing without one.
  void Store(const std::function<void(Akcja&)>& change);

  // Control handlers. `store` false only refreshes what the control shows.
  void tbMinAccChange(int position, bool store);
  void tbMaxAccChange(int position, bool store);
  void tbReactionTempoChange(int position, bool store);
  void tbRAccRepeatChange(int position, bool store);
  void tbRMouseWheelChange(int position, bool store);
  void rbRMouseMoveXChange(int position, bool store);
  void rbRMouseMoveYChange(int position, bool store);
  void cbReacionKeyRepeatClick(bool checked, bool store);
  void rgActionKeyModeClick(int item);
  void rgReactionMouseKeyClick(int item);
  void mCommandLineChange();
  void bRMouseMouseShowClick();
  void bCmdTestClick();
  // Feeds the key presses of eReactionKey to eReactionKeyKeyDown without consuming them.
  void InstallKeyCapture();

  static constexpr int kUserGroupTop = 30;  // the rule group's top, under the name box's half

  ModeEditorEnv env_;
  UserMode user_mode_;
  QSize room_;               // what Room measured last
  int displayed_mode_ = -1;  // the item whose panel is shown; -1 before the first selection

  // The mode list.
  QGroupBox* rgMode_;
  QScrollArea* modeScroll_;  // inside rgMode_, holding modeItems_
  QWidget* modeItems_;       // the items' radio buttons
  QButtonGroup* rgModeButtons_;
  std::vector<ModeItem> mode_items_;
  QPushButton* bAddMode_;
  QLabel* lHelp_;
  QLineEdit* eModeName_;
  QLabel* Label5_;
  QWidget* mode_panel_ = nullptr;
  QPushButton* button_to_free_ = nullptr;

  // The rule editor and its rows.
  QGroupBox* gbUser_;
  QComboBox* cbUserAction_;  // the four hidden row templates
  QComboBox* cbUserReaction_;
  QPushButton* bDeleteUser_;
  QRadioButton* cbSelectAction_;
  QLabel* action_heading_;
  QButtonGroup* row_buttons_;    // the rows' radio buttons: at most one row selected
  std::list<ControlPair> rows_;  // screen order; the last is the trailing empty row
  QComboBox* current_action_box_ = nullptr;
  Akcja* edited_action_ = nullptr;
  ControlPair* row_to_remove_ = nullptr;
  QWidget* action_panel_ = nullptr;
  QWidget* reaction_panel_ = nullptr;

  // The panels.
  QGroupBox* gbActionAcc_;
  QSlider* tbMinAcc_;
  QLabel* lBeginAcc_;
  QSlider* tbMaxAcc_;
  QLabel* lEndAcc_;
  AxisValueBar* live_value_;
  XYZ live_sample_;  // the latest sample shown
  bool streaming_ = false;
  int32_t mode_ = 0;          // the mode selected last, told to the engine
  int32_t screen_width_ = 0;  // 0 until the window knows the screen
  int32_t screen_height_ = 0;
  QGroupBox* gbActionKey_;
  QGroupBox* rgActionKeyMode_;
  QButtonGroup* rgActionKeyModeButtons_;
  QGroupBox* gbReactionKey_;
  QLineEdit* eReactionKey_;
  QGroupBox* rgReactionMouse_;
  QGroupBox* rgReactionMouseKey_;
  QButtonGroup* rgReactionMouseKeyButtons_;
  QGroupBox* gbReactionMouseMove_;
  QSlider* rbRMouseMoveX_;
  QLabel* lRMouseMoveX_;
  QSlider* rbRMouseMoveY_;
  QLabel* lRMouseMoveY_;
  QPushButton* bRMouseMouseShow_;
  QGroupBox* rgRMouseWheel_;
  QSlider* tbRMouseWheel_;
  QLabel* lRMouseWheel_;
  QGroupBox* gbRCommandLine_;
  QPlainTextEdit* mCommandLine_;
  QPushButton* bCmdTest_;
  QGroupBox* gbRRepeat_;
  QCheckBox* cbReacionKeyRepeat_;
  QSlider* tbReactionTempo_;
  QLabel* lRepeatTemp_;
  QGroupBox* gbRAccPress_;
  QSlider* tbRAccRepeat_;
  QLabel* lRAccRepeat_;
};

}  // namespace quorvex
