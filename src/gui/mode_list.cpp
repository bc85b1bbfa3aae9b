// The mode list: selecting, adding, deleting and renaming modes. A user mode's rules reach its
// file whenever the mode is left; a rename reaches the file name at the same moment.

#include <QButtonGroup>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <algorithm>
#include <filesystem>
#include <system_error>

#include "core/session.h"
#include "gui/mode_editor.h"
#include "modes/mode_file.h"
#include "modes/mode_name.h"
#include "modes/mode_search.h"

namespace quorvex {

namespace {

constexpr int kItemPitch = 24;

const char kMouseHelp[] =
    "Mouse mode.\nKeys: 'SELECT' Left click\n              'LEFT'      Back\n              "
    "'RIGHT'   Forward\n              'UP'              Wheel up\n              'DOWN'     Wheel "
    "down\n              '1'            Middle click\n              '3'            Right click";
const char kLfsHelp[] =
    "Live For Speed    mouse mode.\nSet 'W' accelerattion\n       'S' breaks\nTurn on mouse "
    "steering";

QString Text(const std::string& s) {
  return QString::fromStdString(s);
}

void RemoveFile(const std::string& path) {
  std::error_code ec;
  std::filesystem::remove(path, ec);
}

}  // namespace

QRadioButton* ModeEditor::NewModeButton(const std::string& name) {
  auto* button = new QRadioButton(Text(name), rgMode_);
  button->setObjectName(QStringLiteral("rgMode") + QString::number(mode_items_.size()));
  rgModeButtons_->addButton(button);
  // A change of the selection, by the user or in code, runs the selection handler once.
  QObject::connect(button, &QRadioButton::toggled, button, [this](bool checked) {
    if (checked) rgModeClick();
  });
  button->show();
  return button;
}

// Items 24 pixels apart, the list 24 × count + 24 high, "Add" and the code label below it.
void ModeEditor::PlaceModeItems() {
  const int n = int(mode_items_.size());
  for (int i = 0; i < n; ++i) {
    mode_items_[i].button->setGeometry(8, kItemPitch * i + 20, rgMode_->width() - 30, 17);
  }
  rgMode_->resize(rgMode_->width(), kItemPitch * n + kItemPitch);
  const QRect list = rgMode_->geometry();
  bAddMode_->move(list.x(), list.y() + list.height());
  Label5_->move(list.x() + bAddMode_->width() + 6, list.y() + list.height() + 4);
}

void ModeEditor::RemovePlaceholder() {
  if (mode_items_.size() < 3 || mode_items_[2].delete_button != nullptr) return;
  delete mode_items_[2].button;
  mode_items_.erase(mode_items_.begin() + 2);
  PlaceModeItems();
}

void ModeEditor::AddModeToList(const std::string& name) {
  QRadioButton* button = NewModeButton(name);
  const int n = int(mode_items_.size()) + 1;
  const QRect list = rgMode_->geometry();
  auto* del = new QPushButton(QStringLiteral("-"), env_.form);
  del->setObjectName(QStringLiteral("bDeleteMode") + QString::number(n - 1));
  // 8: half of the rule editor's "-" button (17 pixels), rounded down.
  del->setGeometry(list.x() + list.width() - 8 - 10, list.y() + kItemPitch * n - 8 + 6, 14, 14);
  // The button finds its item, and so its index, at the moment it is clicked.
  QObject::connect(del, &QPushButton::clicked, del, [this, del] {
    for (size_t i = 2; i < mode_items_.size(); ++i) {
      if (mode_items_[i].delete_button == del) return bDeleteModeClick(int(i));
    }
  });
  mode_items_.push_back({button, del});
  PlaceModeItems();
  del->show();
  del->raise();
}

int ModeEditor::ModeCount() const {
  return int(mode_items_.size());
}

std::string ModeEditor::ModeName(int index) const {
  if (index < 0 || index >= ModeCount()) return {};
  return mode_items_[index].button->text().toStdString();
}

int ModeEditor::SelectedMode() const {
  for (int i = 0; i < ModeCount(); ++i) {
    if (mode_items_[i].button->isChecked()) return i;
  }
  return -1;
}

void ModeEditor::SelectMode(int index) {
  // A negative index would leave nothing selected; the selection handler needs an item.
  index = std::clamp(index, 0, ModeCount() - 1);
  mode_items_[index].button->setChecked(true);
}

// The shown user mode to its file: under its new name when it got one. The file of the old name
// goes only once the rules are safe under the new one.
void ModeEditor::SaveShownMode() {
  Session& s = env_.session;
  if (s.prev_mode < 2) return;
  const std::string shown = ModeName(s.prev_mode);
  if (!SaveModeFile(shown)) return;
  if (!s.prev_mode_name.empty() && s.prev_mode_name != shown) {
    RemoveFile(ModeFilePath(env_.modes_dir, s.prev_mode_name));
  }
  s.prev_mode_name = shown;
}

void ModeEditor::rgModeClick() {
  Session& s = env_.session;
  SaveShownMode();

  const int mode = std::max(0, SelectedMode());
  s.mode = mode;
  s.reaction_wake.Signal();  // the rules' held keys are released at once
  const std::string name = ModeName(mode);
  lHelp_->clear();
  const QRect list = rgMode_->geometry();
  if (mode == 0) {
    ShowModePanel(env_.gbMouseSmooth);
    rgMode_->setToolTip(QString::fromLatin1(kMouseHelp));
    lHelp_->setText(QString::fromLatin1(kMouseHelp));
    const QRect mouse = env_.gbMouseSmooth->geometry();
    lHelp_->move(mouse.x(), mouse.y() + mouse.height() + 4);
  } else if (mode == 1) {
    ShowModePanel(nullptr);
    rgMode_->setToolTip(QString::fromLatin1(kLfsHelp));
    lHelp_->setText(QString::fromLatin1(kLfsHelp));
    lHelp_->move(list.x() + list.width() + 5, list.y() + 2);
  } else {
    ShowModePanel(gbUser_);
    LoadModeFile(name);
  }
  lHelp_->adjustSize();

  eModeName_->setText(Text(name));
  MarkModeName({});
  if (mode_panel_ != nullptr) {
    const QRect panel = mode_panel_->geometry();
    eModeName_->move(panel.x() + 1, panel.y() - eModeName_->height() + 5);
  }
  eModeName_->setVisible(mode >= 2);
  eModeName_->raise();

  s.prev_mode_name = name;
  s.prev_mode = mode;
}

void ModeEditor::ShowModePanel(QWidget* panel) {
  if (mode_panel_ != nullptr) mode_panel_->hide();
  if (panel != nullptr) {
    const QRect list = rgMode_->geometry();
    // The action panels stand in the room between the list and the rule group.
    const int gap = panel == env_.gbMouseSmooth ? 5 : 230;
    panel->move(list.x() + list.width() + gap, env_.session.mode >= 2 ? 30 : list.y());
    panel->show();
  }
  mode_panel_ = panel;
  ShowActionPanel(nullptr);
  ShowReactionPanel(nullptr);
}

bool ModeEditor::ModeNameTaken(const std::string& name) const {
  for (int i = 0; i < ModeCount(); ++i) {
    if (i != env_.session.mode && ModeName(i) == name) return true;
  }
  // A file of that name that no item shows would be overwritten all the same; the shown mode's
  // own file is the exception.
  std::error_code ec;
  return name != env_.session.prev_mode_name &&
         std::filesystem::exists(ModeFilePath(env_.modes_dir, name), ec);
}

void ModeEditor::eModeNameChange() {
  const int mode = env_.session.mode;
  if (mode < 2) return;
  const std::string name = eModeName_->text().toStdString();
  // A refused name stays in the box only; the item, and so the file, keep the last good name.
  if (!IsStorableModeName(name)) {
    return MarkModeName(QStringLiteral("This name cannot be a file name of a mode."));
  }
  if (ModeNameTaken(name)) return MarkModeName(QStringLiteral("Another mode has this name."));
  MarkModeName({});
  mode_items_[mode].button->setText(Text(name));
}

// An empty problem clears the mark.
void ModeEditor::MarkModeName(const QString& problem) {
  eModeName_->setStyleSheet(problem.isEmpty() ? QString()
                                              : QStringLiteral("background-color: #ffb0b0"));
  eModeName_->setToolTip(problem);
}

void ModeEditor::bAddModeClick() {
  // The smallest free number: no file and no item (a rename not yet saved) of that name.
  std::string name;
  for (int n = 1;; ++n) {
    name = "User" + std::to_string(n);
    std::error_code ec;
    const bool listed = std::any_of(mode_items_.begin(), mode_items_.end(), [&](const ModeItem& m) {
      return m.button->text() == Text(name);
    });
    if (!listed && !std::filesystem::exists(ModeFilePath(env_.modes_dir, name), ec)) break;
  }
  AddModeToList(name);
  SaveModeFile(name);
}

void ModeEditor::bDeleteModeClick(int i) {
  Session& s = env_.session;
  if (i < 2 || i >= ModeCount()) return;
  // The shown mode keeps its edits: it is saved before another mode is taken off the list.
  if (s.prev_mode != i) SaveShownMode();
  RemoveFile(ModeFilePath(env_.modes_dir, ModeName(i)));
  // A shown mode renamed since it was shown still has its file under the old name.
  if (s.prev_mode == i && !s.prev_mode_name.empty()) {
    RemoveFile(ModeFilePath(env_.modes_dir, s.prev_mode_name));
  }
  s.prev_mode = i - 1;
  s.prev_mode_name = ModeName(i - 1);
  if (i - 1 >= 2) LoadModeFile(ModeName(i - 1));
  SelectMode(i - 1);

  QPushButton* button = mode_items_[i].delete_button;
  delete mode_items_[i].button;
  mode_items_.erase(mode_items_.begin() + i);
  for (size_t k = i; k < mode_items_.size(); ++k) {
    QPushButton* del = mode_items_[k].delete_button;
    del->move(del->x(), del->y() - kItemPitch);
  }
  PlaceModeItems();

  // Destroyed by the next status tick, never inside its own click.
  button->hide();
  if (button_to_free_ != nullptr) button_to_free_->deleteLater();
  button_to_free_ = button;
}

void ModeEditor::FreePendingButton() {
  delete button_to_free_;
  button_to_free_ = nullptr;
}

bool ModeEditor::SaveModeFile(const std::string& name) {
  if (rows_.empty()) AddRuleRow();
  std::vector<const Akcja*> rules;
  for (auto it = rows_.begin(); it != std::prev(rows_.end()); ++it) rules.push_back(&it->rule);
  return quorvex::SaveModeFile(ModeFilePath(env_.modes_dir, name), rules);
}

}  // namespace quorvex
