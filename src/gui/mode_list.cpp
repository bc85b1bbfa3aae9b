// SPDX-License-Identifier: GPL-3.0-or-later
// The mode list: selecting, adding, deleting and renaming modes. A user mode's changes reach its
// file when the mode is left; a rename reaches the file name at the same moment. A mode that may
// not be written shows the mark of its kind after its name.

#include <QButtonGroup>
#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <algorithm>
#include <filesystem>
#include <system_error>

#include "gui/mode_editor.h"
#include "modes/mode_file.h"
#include "modes/mode_file_kind.h"
#include "modes/mode_name.h"
#include "modes/mode_search.h"

namespace quorvex {

namespace {

constexpr int kItemPitch = 24;  // the least distance of two items
constexpr int kModeListWidth = 110;

// The modes' hints, word for word as they have always read; the micro:bit's buttons follow.
const char kMouseHelp[] = QT_TRANSLATE_NOOP(
    "ModeEditor",
    "Mouse mode.\nKeys: 'SELECT' Left click\n              'LEFT'      Back\n              "
    "'RIGHT'   Forward\n              'UP'              Wheel up\n              'DOWN'     Wheel "
    "down\n              '1'            Middle click\n              '3'            Right click");
const char kLfsHelp[] = QT_TRANSLATE_NOOP(
    "ModeEditor",
    "Live For Speed    mouse mode.\nSet 'W' accelerattion\n       'S' breaks\nTurn on mouse "
    "steering");

// One line of a help table: what it does, the phone's key, the micro:bit's button.
struct HelpRow {
  const char* what;
  const char* phone;
  const char* microbit;
};

constexpr HelpRow kMouseRows[] = {
    {QT_TRANSLATE_NOOP("ModeEditor", "Left click"), "'SELECT'", "A"},
    {QT_TRANSLATE_NOOP("ModeEditor", "Back"), "'LEFT'", ""},
    {QT_TRANSLATE_NOOP("ModeEditor", "Forward"), "'RIGHT'", ""},
    {QT_TRANSLATE_NOOP("ModeEditor", "Wheel up"), "'UP'", ""},
    {QT_TRANSLATE_NOOP("ModeEditor", "Wheel down"), "'DOWN'", ""},
    {QT_TRANSLATE_NOOP("ModeEditor", "Middle click"), "'1'", "A+B"},
    {QT_TRANSLATE_NOOP("ModeEditor", "Right click"), "'3'", "B"},
    {QT_TRANSLATE_NOOP("ModeEditor", "Pause"), "",
     QT_TRANSLATE_NOOP("ModeEditor", "logo (V1: face down)")},
};
constexpr HelpRow kLfsRows[] = {
    {QT_TRANSLATE_NOOP("ModeEditor", "Acceleration (W)"), "'1'", "A"},
    {QT_TRANSLATE_NOOP("ModeEditor", "Brakes (S)"), "'4'", "B"},
    {QT_TRANSLATE_NOOP("ModeEditor", "Pause"), "",
     QT_TRANSLATE_NOOP("ModeEditor", "logo (V1: face down)")},
};

// The help as a table whose columns line up in any font.
template <size_t N>
QString HelpTable(const QString& title, const HelpRow (&rows)[N], const QString& note) {
  QString html = QStringLiteral(
                     "<b>%1</b><table cellspacing=\"0\" cellpadding=\"1\">"
                     "<tr><th align=\"left\">%2</th><th align=\"left\">%3</th>"
                     "<th align=\"left\">%4</th></tr>")
                     .arg(title.toHtmlEscaped(), ModeEditor::tr("Keys"), ModeEditor::tr("Phone"),
                          QStringLiteral("micro:bit"));
  for (const HelpRow& row : rows) {
    html += QStringLiteral("<tr><td>%1&nbsp;&nbsp;</td><td>%2&nbsp;&nbsp;</td><td>%3</td></tr>")
                .arg(ModeEditor::tr(row.what).toHtmlEscaped(), QString::fromLatin1(row.phone),
                     ModeEditor::tr(row.microbit).toHtmlEscaped());
  }
  html += QStringLiteral("</table>");
  if (!note.isEmpty()) html += note.toHtmlEscaped();
  return html;
}

QString MouseHint() {
  return ModeEditor::tr(kMouseHelp) + QLatin1Char('\n') +
         ModeEditor::tr(
             "micro:bit: A left click, B right click, A+B middle click, logo pause (V1: face "
             "down)");
}
QString LfsHint() {
  return ModeEditor::tr(kLfsHelp) + QLatin1Char('\n') +
         ModeEditor::tr("micro:bit: A accelerates (W), B brakes (S), logo pause (V1: face down)");
}

const char kNewUserModeHelp[] = QT_TRANSLATE_NOOP(
    "ModeEditor",
    "A new user mode: each row joins an action on the phone\nto a reaction on the PC. Pick "
    "the action in the left list\n(a key, or a tilt of an axis) and the reaction in the "
    "right\none; its settings then show beside the rules.\nA tilt acts between \"Work from\" "
    "and \"Work to\";\nthe bar below them shows the phone's tilt now.");

QString Text(const std::string& s) {
  return QString::fromStdString(s);
}

QString ItemText(const std::string& name, ModeFileKind kind) {
  return Text(name + std::string(ModeMark(kind)));
}

// A message box that does not hold up the window's loop (and with it the connection).
void OpenMessage(QWidget* parent, QMessageBox::Icon icon, const QString& text,
                 QMessageBox::StandardButtons buttons, std::function<void()> yes) {
  auto* box = new QMessageBox(icon, QStringLiteral("Quorvex"), text, buttons, parent);
  box->setAttribute(Qt::WA_DeleteOnClose);
  if (yes) {
    QObject::connect(box, &QMessageBox::accepted, box, [yes = std::move(yes)] { yes(); });
  }
  box->open();
}

}  // namespace

QRadioButton* ModeEditor::NewModeButton(const std::string& text) {
  auto* button = new QRadioButton(Text(text), modeItems_);
  button->setObjectName(QStringLiteral("rgMode") + QString::number(mode_items_.size()));
  // With an id of its own: a group that finds the next free id itself scans all it holds.
  rgModeButtons_->addButton(button, int(mode_items_.size()));
  // A change of the selection, by the user or in code, runs the selection handler once.
  QObject::connect(button, &QRadioButton::toggled, button, [this](bool checked) {
    if (checked) rgModeClick();
  });
  // A list not yet on the screen shows its items with it; showing each now would post events
  // that the queue compares with every one waiting, a cost of the square of the count.
  if (rgMode_->isVisible()) button->show();
  return button;
}

// Items at least 24 pixels apart, the list one pitch higher than its items, "Add" below it, each
// user mode's "-" beside its item.
void ModeEditor::PlaceModeItems() {
  const int n = int(mode_items_.size());
  int pitch = kItemPitch, width = std::max(kModeListWidth, rgMode_->sizeHint().width());
  for (const ModeItem& item : mode_items_) {
    pitch = std::max(pitch, item.button->sizeHint().height() + 4);
    width = std::max(width, item.button->sizeHint().width() + 8 + 14 + 10);
  }
  const int title = rgMode_->fontMetrics().height();
  for (int i = 0; i < n; ++i) {
    const int height = mode_items_[i].button->sizeHint().height();
    mode_items_[i].button->setGeometry(8, pitch * i + std::max(20, title + 6), width - 30, height);
  }
  // Past the screen's height the list scrolls: a window taller than the screen would leave
  // modes out of reach.
  const int full = pitch * n + pitch + std::max(0, title + 6 - 20);
  int room = full;
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const int free = screen->availableGeometry().height() - rgMode_->y() - 3 * pitch -
                     bAddMode_->sizeHint().height();
    room = std::min(full, std::max(6 * pitch, free));
  }
  const int bar = room < full ? modeScroll_->verticalScrollBar()->sizeHint().width() : 0;
  modeItems_->resize(width, full);
  rgMode_->resize(width + bar, room);
  modeScroll_->setGeometry(0, 0, width + bar, room);
  PlaceDeleteButtons();
  const QRect list = rgMode_->geometry();
  bAddMode_->move(list.x(), list.y() + list.height());
}

// Each user mode's "-" level with its item, shown while the item is in view.
void ModeEditor::PlaceDeleteButtons() {
  // From the scroll area's own size and offset: its viewport takes its size only once shown.
  const int offset = modeItems_->y();
  for (const ModeItem& item : mode_items_) {
    QPushButton* del = item.delete_button;
    if (del == nullptr) continue;
    const int centre = item.button->geometry().center().y() + offset;
    const int side = std::max(14, del->fontMetrics().height());
    del->setGeometry(rgMode_->x() + modeItems_->width() - 8 - 10,
                     rgMode_->y() + modeScroll_->y() + centre - side / 2, side, side);
    const bool seen = centre >= 0 && centre < modeScroll_->height();
    // Hidden and shown only where that changes, so that a long list costs no event per item.
    if (!seen && !del->isHidden()) del->hide();
    if (seen && del->isHidden() && env_.form->isVisible()) del->show();
  }
}

void ModeEditor::RemovePlaceholder() {
  if (mode_items_.size() < 3 || mode_items_[2].delete_button != nullptr) return;
  delete mode_items_[2].button;
  mode_items_.erase(mode_items_.begin() + 2);
  PlaceModeItems();
}

void ModeEditor::AddModeToList(const std::string& name) {
  AppendModeItem(name, ReadModeFile(ModeFilePath(env_.modes_dir, name)).kind);
  PlaceModeItems();
}

void ModeEditor::AddModesToList(const std::vector<ModeEntry>& modes) {
  for (const ModeEntry& mode : modes) AppendModeItem(mode.name, mode.kind);
  // Placed once for all: placing after each item would cost the square of the count.
  PlaceModeItems();
}

void ModeEditor::AppendModeItem(const std::string& name, ModeFileKind kind) {
  QRadioButton* button = NewModeButton(ItemText(name, kind).toStdString());
  const int n = int(mode_items_.size()) + 1;
  auto* del = new QPushButton(QStringLiteral("-"), env_.form);
  del->setObjectName(QStringLiteral("bDeleteMode") + QString::number(n - 1));
  del->setToolTip(tr("Delete this mode"));
  // The button finds its item, and so its index, at the moment it is clicked.
  QObject::connect(del, &QPushButton::clicked, del, [this, del] {
    for (size_t i = 2; i < mode_items_.size(); ++i) {
      if (mode_items_[i].delete_button == del) return bDeleteModeClick(int(i));
    }
  });
  mode_items_.push_back({button, del, name, kind});
  if (env_.form->isVisible()) del->show();
  del->raise();
}

int ModeEditor::ModeCount() const {
  return int(mode_items_.size());
}

std::string ModeEditor::ModeName(int index) const {
  if (index < 0 || index >= ModeCount()) return {};
  return mode_items_[index].name;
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

int ModeEditor::FindMode(const std::string& name) const {
  for (int i = 0; i < ModeCount(); ++i) {
    if (ModeName(i) == name) return i;
  }
  return -1;
}

void ModeEditor::SelectSavedMode(int index, const std::string& name) {
  if (name.empty()) return SelectMode(index);
  for (int i = 0; i < ModeCount(); ++i) {
    if (ModeName(i) == name) return SelectMode(i);
  }
  SelectMode(0);
}

void ModeEditor::ShowError(const std::string& text) {
  if (env_.show_error) return env_.show_error(text);
  OpenMessage(env_.form, QMessageBox::Critical, Text(text), QMessageBox::Ok, {});
}

// The shown user mode's changes to its file, under its new name when it got one.
void ModeEditor::SaveShownMode() {
  if (SaveResult saved = user_mode_.Save(); !saved) ShowError(saved.error->Text());
}

SaveResult ModeEditor::SaveForClose() {
  return user_mode_.Save();
}

void ModeEditor::rgModeClick() {
  const int mode = std::max(0, SelectedMode());
  SaveShownMode();
  if (mode == displayed_mode_) return;

  mode_ = mode;
  if (env_.set_mode) env_.set_mode(mode);  // the rules' held keys are released at once
  const std::string name = ModeName(mode);
  lHelp_->clear();
  const QRect list = rgMode_->geometry();
  if (mode == 0) {
    ShowModePanel(env_.gbMouseSmooth);
    rgMode_->setToolTip(MouseHint());
    lHelp_->setText(HelpTable(tr("Mouse mode."), kMouseRows, {}));
    const QRect mouse = env_.gbMouseSmooth->geometry();
    lHelp_->move(mouse.x(), mouse.y() + mouse.height() + 4);
  } else if (mode == 1) {
    ShowModePanel(nullptr);
    rgMode_->setToolTip(LfsHint());
    lHelp_->setText(
        HelpTable(tr("Live For Speed    mouse mode."), kLfsRows, tr("Turn on mouse steering")));
    lHelp_->move(BesideList(), list.y() + 2);
  } else {
    ShowModePanel(gbUser_);
    LoadModeFile(name);
    ShowUserHelp();
  }
  lHelp_->adjustSize();
  lHelp_->setVisible(!lHelp_->text().isEmpty());

  eModeName_->setText(Text(name));
  MarkModeName({});
  if (mode_panel_ != nullptr) {
    const QRect panel = mode_panel_->geometry();
    eModeName_->move(panel.x() + 1, panel.y() - eModeName_->height() + 5);
  }
  eModeName_->setVisible(mode >= 2);
  eModeName_->setEnabled(mode >= 2 && user_mode_.writable());
  eModeName_->raise();

  displayed_mode_ = mode;
}

// A user mode without a rule yet says how one is made, below the rule group.
void ModeEditor::ShowUserHelp() {
  if (mode_ < 2) return;
  bool any_rule = false;
  // Once a row has a choice its panels stand beside the group, where the help would reach.
  for (size_t i = 0; i < user_mode_.size(); ++i) {
    any_rule |= user_mode_.rule(i).action >= 0 || user_mode_.rule(i).reaction >= 0;
  }
  if (any_rule || !user_mode_.writable()) {
    lHelp_->clear();
    lHelp_->hide();
    return;
  }
  lHelp_->setText(tr(kNewUserModeHelp));
  lHelp_->adjustSize();
  lHelp_->show();
  lHelp_->move(gbUser_->x(), gbUser_->y() + gbUser_->height() + 4);
}

void ModeEditor::ShowModePanel(QWidget* panel) {
  if (mode_panel_ != nullptr) mode_panel_->hide();
  if (panel != nullptr) {
    if (panel == env_.gbMouseSmooth) FitPanel(panel);
    panel->move(BesideList(), mode_ >= 2 ? kUserGroupTop : rgMode_->y());
    panel->show();
  }
  mode_panel_ = panel;
  if (env_.wake_status_tick) env_.wake_status_tick();  // the window fits the new panel
  ShowActionPanel(nullptr);
  ShowReactionPanel(nullptr);
}

int ModeEditor::BesideList() const {
  return rgMode_->x() + rgMode_->width() + 5;
}

namespace {

// The size a help label takes for `text`, in the font of `like`.
QSize HelpSize(const QLabel* like, const QString& text) {
  QLabel probe(text);
  probe.setFont(like->font());
  probe.setAlignment(like->alignment());
  return probe.sizeHint();
}

}  // namespace

QSize ModeEditor::Room() {
  const QRect list = rgMode_->geometry();
  const int beside = BesideList();
  QSize room(list.x() + list.width(), list.y() + list.height() + bAddMode_->height());
  const auto take = [&room](int right, int bottom) {
    room = room.expandedTo(QSize(right, bottom));
  };
  // "Mouse": its panel beside the list, the help table under it.
  FitPanel(env_.gbMouseSmooth);
  const QSize mouse = env_.gbMouseSmooth->size();
  const QSize mouse_help = HelpSize(lHelp_, HelpTable(tr("Mouse mode."), kMouseRows, {}));
  take(beside + std::max(mouse.width(), mouse_help.width()),
       list.y() + mouse.height() + 4 + mouse_help.height());
  // "LFS mouse": the help table beside the list.
  const QSize lfs_help = HelpSize(lHelp_, HelpTable(tr("Live For Speed    mouse mode."), kLfsRows,
                                                    tr("Turn on mouse steering")));
  take(beside + lfs_help.width(), list.y() + 2 + lfs_help.height());
  // A new user mode: the rule group with its two rows and the help under it, and the column of
  // a rule's panels beside the group.
  const int two_rows = cbUserAction_->y() + 2 * cbUserAction_->height() + 2 + 10;
  const QSize user_help = HelpSize(lHelp_, tr(kNewUserModeHelp));
  take(beside + std::max(gbUser_->width(), user_help.width()),
       kUserGroupTop + two_rows + 4 + user_help.height());
  const QSize column = PanelColumnRoom();
  take(beside + gbUser_->width() + 3 + column.width(), column.height());
  room_ = room;
  return room;
}

bool ModeEditor::ModeNameTaken(const std::string& name) const {
  for (int i = 0; i < ModeCount(); ++i) {
    if (i != mode_ && ModeName(i) == name) return true;
  }
  // A file of that name that no item shows would be overwritten all the same; the shown mode's
  // own file is the exception.
  const std::string path = ModeFilePath(env_.modes_dir, name);
  std::error_code ec;
  return path != user_mode_.file_path() && std::filesystem::exists(path, ec);
}

void ModeEditor::eModeNameChange() {
  const int mode = mode_;
  if (mode < 2) return;
  const std::string name = eModeName_->text().toStdString();
  // A refused name stays in the box only; the item, and so the file, keep the last good name.
  switch (CheckModeName(name)) {
    case ModeNameProblem::kNotAFileName:
      return MarkModeName(tr("This name cannot be a file name of a mode."));
    case ModeNameProblem::kTooLong:
      return MarkModeName(
          tr("This name is too long to be saved: at most %1 bytes.").arg(int(kMaxModeNameBytes)));
    case ModeNameProblem::kNone:
      break;
  }
  if (ModeNameTaken(name)) return MarkModeName(tr("Another mode has this name."));
  MarkModeName({});
  mode_items_[mode].name = name;
  mode_items_[mode].button->setText(ItemText(name, mode_items_[mode].kind));
  user_mode_.Rename(name);
  if (env_.mode_renamed) env_.mode_renamed(name);
}

QString ModeEditor::NameHint() {
  return tr("The mode's name, which is also its file's name");
}

// An empty problem clears the mark.
void ModeEditor::MarkModeName(const QString& problem) {
  eModeName_->setStyleSheet(problem.isEmpty() ? QString()
                                              : QStringLiteral("background-color: #ffb0b0"));
  eModeName_->setToolTip(problem.isEmpty() ? NameHint() : problem);
}

void ModeEditor::bAddModeClick() {
  // The smallest free number: no file and no item (a rename not yet saved) of that name.
  std::string name;
  for (int n = 1;; ++n) {
    name = "User" + std::to_string(n);
    std::error_code ec;
    const bool listed = std::any_of(mode_items_.begin(), mode_items_.end(),
                                    [&](const ModeItem& m) { return m.name == name; });
    if (!listed && !std::filesystem::exists(ModeFilePath(env_.modes_dir, name), ec)) break;
  }
  // The new mode starts as a copy of the rules in the editor; it is listed once its file is.
  SaveResult saved = MakeFolder(env_.modes_dir);
  if (saved) saved = user_mode_.SaveCopy(ModeFilePath(env_.modes_dir, name));
  if (!saved) return ShowError(saved.error->Text());
  AddModeToList(name);
  // The user added it to work on it.
  SelectMode(FindMode(name));
}

void ModeEditor::bDeleteModeClick(int i) {
  if (i < 2 || i >= ModeCount()) return;
  const QPushButton* button = mode_items_[i].delete_button;
  const std::string question =
      tr("Delete the mode \"%1\" and its file?").arg(Text(ModeName(i))).toStdString();
  // The answer may come after other changes of the list: it finds its item by its button.
  std::function<void()> yes = [this, button] { DeleteMode(button); };
  if (env_.confirm) return env_.confirm(question, std::move(yes));
  OpenMessage(env_.form, QMessageBox::Question, Text(question), QMessageBox::Yes | QMessageBox::No,
              std::move(yes));
}

void ModeEditor::DeleteMode(const QPushButton* delete_button) {
  int i = 2;
  while (i < ModeCount() && mode_items_[i].delete_button != delete_button) ++i;
  if (i >= ModeCount()) return;
  const bool shown = displayed_mode_ == i;
  // The shown mode keeps its edits: it is saved before another mode is taken off the list.
  if (!shown) SaveShownMode();
  // The rules in the editor are the deleted mode's when it is shown, or was the last one shown.
  const bool in_editor = shown || (user_mode_.loaded() && user_mode_.name() == ModeName(i));
  const SaveResult removed =
      in_editor ? user_mode_.Delete() : RemoveModeFile(env_.modes_dir, ModeName(i));
  if (!removed) return ShowError(removed.error->Text());
  if (in_editor) DeleteAllRows();

  QPushButton* button = mode_items_[i].delete_button;
  delete mode_items_[i].button;
  mode_items_.erase(mode_items_.begin() + i);
  PlaceModeItems();
  if (displayed_mode_ >= i) displayed_mode_ = shown ? -1 : displayed_mode_ - 1;

  // The mode before the deleted one is shown, from its file.
  SelectMode(i - 1);
  if (displayed_mode_ != i - 1) rgModeClick();

  // Destroyed by the next status tick, never inside its own click.
  button->hide();
  if (button_to_free_ != nullptr) button_to_free_->deleteLater();
  button_to_free_ = button;
  if (env_.wake_status_tick) env_.wake_status_tick();
}

void ModeEditor::FreePendingButton() {
  delete button_to_free_;
  button_to_free_ = nullptr;
}

}  // namespace quorvex
