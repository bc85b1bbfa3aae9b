// SPDX-License-Identifier: GPL-3.0-or-later
// Construction of the mode list, the rule group and the editor's panels, as the window's design
// holds them, and the wiring of the panels' controls.

#include "gui/mode_editor.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFont>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSlider>
#include <algorithm>
#include <array>
#include <string_view>

#include "core/vocabularies.h"
#include "gui/axis_value_bar.h"
#include "gui/named.h"

namespace quorvex {

namespace {

QSlider* Bar(QWidget* parent, const char* name, int min, int max, int position) {
  auto* bar = Named(new QSlider(Qt::Horizontal, parent), name);
  bar->setRange(min, max);
  bar->setValue(position);
  bar->setMinimumWidth(120);
  return bar;
}

// A value label keeps the room of its widest text, so that the panel around it need not grow.
QLabel* Value(QWidget* parent, const char* name, const QString& text, const QString& widest) {
  auto* label = Named(new QLabel(text, parent), name);
  label->setMinimumWidth(label->fontMetrics().horizontalAdvance(widest) + 2);
  return label;
}

QGridLayout* Grid(QWidget* panel) {
  auto* grid = new QGridLayout(panel);
  grid->setContentsMargins(6, 2, 6, 6);
  grid->setVerticalSpacing(2);
  return grid;
}

// The captions of the radio groups' items, as the vocabularies name them.
[[maybe_unused]] constexpr const char* kItemCaptions[] = {
    QT_TRANSLATE_NOOP("ModeEditor", "Press"), QT_TRANSLATE_NOOP("ModeEditor", "Up"),
    QT_TRANSLATE_NOOP("ModeEditor", "Down"),  QT_TRANSLATE_NOOP("ModeEditor", "Left"),
    QT_TRANSLATE_NOOP("ModeEditor", "Right"), QT_TRANSLATE_NOOP("ModeEditor", "Middle")};

// A radio group: a group box of radio buttons, one per item, in an exclusive button group whose
// ids are the item indexes.
template <size_t N>
QButtonGroup* RadioItems(QGroupBox* box, const std::array<std::string_view, N>& items) {
  auto* group = new QButtonGroup(box);
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(6, 2, 6, 4);
  column->setSpacing(0);
  for (size_t i = 0; i < N; ++i) {
    const std::string item(items[i]);
    auto* button = new QRadioButton(ModeEditor::tr(item.c_str()), box);
    button->setObjectName(box->objectName() + QString::number(i));
    column->addWidget(button);
    group->addButton(button, int(i));
  }
  return group;
}

}  // namespace

ModeEditor::ModeEditor(ModeEditorEnv env)
    : env_(std::move(env)), user_mode_(env_.rules, *env_.writer) {
  BuildModeList();
  BuildUserGroup();
  BuildActionPanels();
  BuildReactionPanels();
  BuildRepeatPanels();
  for (QWidget* panel : std::initializer_list<QWidget*>{
           gbActionAcc_, gbActionKey_, gbReactionKey_, rgReactionMouse_, gbReactionMouseMove_,
           rgRMouseWheel_, gbRCommandLine_, gbRRepeat_, gbRAccPress_}) {
    FitPanel(panel);
  }
  ConnectPanels();
}

// The rows leave `actions` first; then every control made here goes, the form staying.
ModeEditor::~ModeEditor() {
  DeleteAllRows();
  for (const ModeItem& item : mode_items_) delete item.delete_button;
  delete button_to_free_;
  for (QWidget* w : std::initializer_list<QWidget*>{
           rgMode_, bAddMode_, lHelp_, eModeName_, gbUser_, gbActionAcc_, gbActionKey_,
           gbReactionKey_, rgReactionMouse_, gbReactionMouseMove_, rgRMouseWheel_, gbRCommandLine_,
           gbRRepeat_, gbRAccPress_}) {
    delete w;
  }
}

// A panel as large as its layout and its caption need.
void FitPanel(QWidget* panel) {
  panel->adjustSize();
  panel->resize(panel->size().expandedTo(panel->minimumSizeHint()));
}

QGroupBox* ModeEditor::Panel(const char* name, const QString& caption) {
  auto* panel = Named(new QGroupBox(caption, env_.form), name);
  panel->hide();
  return panel;
}

void ModeEditor::BuildModeList() {
  const int left = env_.mode_list_left, top = env_.mode_list_top;
  rgMode_ = Named(new QGroupBox(tr("Mode"), env_.form), "rgMode");
  rgMode_->move(left, top);
  rgModeButtons_ = new QButtonGroup(rgMode_);
  // The items stand on a plain widget that scrolls inside the group box once they pass the
  // screen; the box draws its caption behind the clear scroll area.
  modeScroll_ = new QScrollArea(rgMode_);
  modeScroll_->setFrameShape(QFrame::NoFrame);
  modeScroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  modeScroll_->viewport()->setAutoFillBackground(false);
  modeItems_ = new QWidget;
  modeItems_->setAutoFillBackground(false);
  modeScroll_->setWidget(modeItems_);
  QObject::connect(modeScroll_->verticalScrollBar(), &QScrollBar::valueChanged, rgMode_,
                   [this] { PlaceDeleteButtons(); });
  bAddMode_ = Named(new QPushButton(tr("Add"), env_.form), "bAddMode");
  bAddMode_->setToolTip(tr("A new user mode, starting with the rules in the editor"));
  bAddMode_->adjustSize();
  QObject::connect(bAddMode_, &QPushButton::clicked, bAddMode_, [this] { bAddModeClick(); });
  for (const char* name :
       {QT_TRANSLATE_NOOP("ModeEditor", "Mouse"), QT_TRANSLATE_NOOP("ModeEditor", "LFS mouse"),
        QT_TRANSLATE_NOOP("ModeEditor", "User")}) {
    mode_items_.push_back({NewModeButton(tr(name).toStdString()), nullptr, name});
  }
  {
    // The design's selection, not a change of it.
    const QSignalBlocker quiet(mode_items_.front().button);
    mode_items_.front().button->setChecked(true);
  }
  PlaceModeItems();
  rgMode_->show();
  bAddMode_->show();

  lHelp_ = Named(new QLabel(env_.form), "lHelp");
  lHelp_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  lHelp_->show();
  eModeName_ = Named(new QLineEdit(env_.form), "eModeName");
  eModeName_->resize(std::max(120, eModeName_->sizeHint().width()),
                     eModeName_->sizeHint().height());
  eModeName_->hide();
  QObject::connect(eModeName_, &QLineEdit::textEdited, eModeName_, [this] { eModeNameChange(); });
}

void ModeEditor::BuildUserGroup() {
  gbUser_ = Named(new QGroupBox(env_.form), "gbUser");
  gbUser_->hide();
  QFont bold = gbUser_->font();
  bold.setBold(true);

  // The hidden templates that every row copies its sizes and places from, as wide as the longest
  // name of their lists.
  cbUserAction_ = Named(new QComboBox(gbUser_), "cbUserAction");
  cbUserReaction_ = Named(new QComboBox(gbUser_), "cbUserReaction");
  for (std::string_view name : action_names) {
    cbUserAction_->addItem(QString::fromUtf8(name.data(), qsizetype(name.size())));
  }
  for (std::string_view name : reaction_names) {
    cbUserReaction_->addItem(QString::fromUtf8(name.data(), qsizetype(name.size())));
  }
  bDeleteUser_ = Named(new QPushButton(QStringLiteral("-"), gbUser_), "bDeleteUser");
  cbSelectAction_ = Named(new QRadioButton(gbUser_), "cbSelectAction");
  const QSize action = cbUserAction_->sizeHint(), reaction = cbUserReaction_->sizeHint();
  const int mark = std::max(17, cbSelectAction_->sizeHint().width());
  const int button = std::max(17, bDeleteUser_->fontMetrics().height() + 4);
  const int heading_top = gbUser_->fontMetrics().height() + 2;
  cbSelectAction_->setGeometry(6, heading_top + 18, mark, mark);
  const int action_left = cbSelectAction_->x() + mark + 2;
  action_heading_ = Named(new QLabel(tr("Action"), gbUser_), "lActionHeading");
  action_heading_->setFont(bold);
  action_heading_->adjustSize();
  action_heading_->move(action_left, heading_top);
  const int heading_height = std::max(15, action_heading_->height() + 1);
  cbUserAction_->setGeometry(action_left, heading_top + heading_height,
                             std::max(81, action.width()), action.height());
  const int reaction_left = cbUserAction_->x() + cbUserAction_->width() + 6;
  cbUserReaction_->setGeometry(reaction_left, cbUserAction_->y(), std::max(97, reaction.width()),
                               action.height());
  auto* reaction_heading = Named(new QLabel(tr("Reaction"), gbUser_), "lReactionHeading");
  reaction_heading->setFont(bold);
  reaction_heading->adjustSize();
  reaction_heading->move(reaction_left, heading_top);
  bDeleteUser_->setGeometry(reaction_left + cbUserReaction_->width() + 4, cbUserAction_->y() + 3,
                            button, button);
  gbUser_->resize(bDeleteUser_->x() + button + 10, 60);
  for (QWidget* t : std::initializer_list<QWidget*>{cbUserAction_, cbUserReaction_, bDeleteUser_,
                                                    cbSelectAction_}) {
    t->hide();
  }
  row_buttons_ = new QButtonGroup(gbUser_);
}

void ModeEditor::BuildActionPanels() {
  gbActionAcc_ = Panel("gbActionAcc", tr("Action acceleration"));
  lBeginAcc_ = Value(gbActionAcc_, "lBeginAcc", QStringLiteral("-1000"), QStringLiteral("-1000"));
  tbMinAcc_ = Bar(gbActionAcc_, "tbMinAcc", -1000, 1000, -1000);
  tbMinAcc_->setToolTip(tr("The tilt where the rule begins to act"));
  lEndAcc_ = Value(gbActionAcc_, "lEndAcc", QStringLiteral("1000"), QStringLiteral("-1000"));
  tbMaxAcc_ = Bar(gbActionAcc_, "tbMaxAcc", -1000, 1000, 1000);
  tbMaxAcc_->setToolTip(tr("The tilt where the rule acts fully"));
  // Under the bars, on their scale: where the phone stands now.
  live_value_ = Named(new AxisValueBar(gbActionAcc_), "liveValue");
  live_value_->setMinimumHeight(12);
  live_value_->setToolTip(tr("The phone's tilt now, against the range"));
  live_value_->hide();
  QGridLayout* acc = Grid(gbActionAcc_);
  auto* work_from = new QLabel(tr("Work from: "), gbActionAcc_);
  work_from->setBuddy(tbMinAcc_);
  auto* work_to = new QLabel(tr("Work to:"), gbActionAcc_);
  work_to->setBuddy(tbMaxAcc_);
  acc->addWidget(work_from, 0, 0);
  acc->addWidget(lBeginAcc_, 0, 1);
  acc->addWidget(tbMinAcc_, 1, 0, 1, 3);
  acc->addWidget(work_to, 2, 0);
  acc->addWidget(lEndAcc_, 2, 1);
  acc->addWidget(tbMaxAcc_, 3, 0, 1, 3);
  acc->addWidget(live_value_, 4, 0, 1, 3);
  acc->setColumnStretch(2, 1);
  // The live bar shows and hides without moving the panel's other controls.
  acc->setRowMinimumHeight(4, 12);

  gbActionKey_ = Panel("gbActionKey", tr("Action key"));
  rgActionKeyMode_ = Named(new QGroupBox(tr("Work on key:"), gbActionKey_), "rgActionKeyMode");
  rgActionKeyModeButtons_ = RadioItems(rgActionKeyMode_, key_mode_names);
  rgActionKeyModeButtons_->button(0)->setChecked(true);
  Grid(gbActionKey_)->addWidget(rgActionKeyMode_, 0, 0);
}

void ModeEditor::BuildReactionPanels() {
  gbReactionKey_ = Panel("gbReactionKey", tr("Reaction keyboard"));
  eReactionKey_ =
      Named(new QLineEdit(tr("Press here key combination..."), gbReactionKey_), "eReactionKey");
  eReactionKey_->setReadOnly(true);
  eReactionKey_->setMinimumWidth(
      eReactionKey_->fontMetrics().horizontalAdvance(eReactionKey_->text()) + 12);
  // The code of the key last pressed in the box, shown once there is one.
  Label5_ = Value(gbReactionKey_, "Label5", QString(), QStringLiteral("000"));
  Label5_->setToolTip(tr("The key's code"));
  QSizePolicy code_policy = Label5_->sizePolicy();
  code_policy.setRetainSizeWhenHidden(true);  // the panel keeps its width when a code shows
  Label5_->setSizePolicy(code_policy);
  Label5_->hide();
  InstallKeyCapture();
  QGridLayout* key = Grid(gbReactionKey_);
  auto* key_label = new QLabel(tr("Key:"), gbReactionKey_);
  key_label->setBuddy(eReactionKey_);
  eReactionKey_->setToolTip(tr("Press here the PC key, with Shift, Alt or Ctrl if wanted"));
  key->addWidget(key_label, 0, 0);
  key->addWidget(eReactionKey_, 0, 1);
  key->addWidget(Label5_, 0, 2);
  key->setColumnStretch(1, 1);

  rgReactionMouse_ = Panel("rgReactionMouse", tr("Reaction mouse press"));
  rgReactionMouseKey_ = Named(new QGroupBox(tr("Key"), rgReactionMouse_), "rgReactionMouseKey");
  rgReactionMouseKeyButtons_ = RadioItems(rgReactionMouseKey_, mouse_button_names);
  rgReactionMouseKeyButtons_->button(0)->setChecked(true);
  Grid(rgReactionMouse_)->addWidget(rgReactionMouseKey_, 0, 0);

  gbReactionMouseMove_ = Panel("gbReactionMouseMove", tr("Reaction mouse move"));
  lRMouseMoveX_ =
      Value(gbReactionMouseMove_, "lRMouseMoveX", QStringLiteral("0"), QStringLiteral("-10000"));
  rbRMouseMoveX_ = Bar(gbReactionMouseMove_, "rbRMouseMoveX", -1000, 1000, 0);
  lRMouseMoveY_ =
      Value(gbReactionMouseMove_, "lRMouseMoveY", QStringLiteral("0"), QStringLiteral("-10000"));
  rbRMouseMoveY_ = Bar(gbReactionMouseMove_, "rbRMouseMoveY", -1000, 1000, 0);
  bRMouseMouseShow_ =
      Named(new QPushButton(tr("Point to"), gbReactionMouseMove_), "bRMouseMouseShow");
  // The button holds either caption without growing.
  bRMouseMouseShow_->setMinimumWidth(
      std::max(bRMouseMouseShow_->fontMetrics().horizontalAdvance(tr("Press right")),
               bRMouseMouseShow_->fontMetrics().horizontalAdvance(tr("Point to"))) +
      16);
  QGridLayout* move = Grid(gbReactionMouseMove_);
  auto* move_x = new QLabel(QStringLiteral("X:"), gbReactionMouseMove_);
  move_x->setBuddy(rbRMouseMoveX_);
  auto* move_y = new QLabel(QStringLiteral("Y:"), gbReactionMouseMove_);
  move_y->setBuddy(rbRMouseMoveY_);
  rbRMouseMoveX_->setToolTip(tr("How far the pointer moves across, or where it goes"));
  rbRMouseMoveY_->setToolTip(tr("How far the pointer moves down, or where it goes"));
  bRMouseMouseShow_->setToolTip(
      tr("The bars follow the pointer until the right mouse button is pressed"));
  move->addWidget(move_x, 0, 0);
  move->addWidget(lRMouseMoveX_, 0, 1);
  move->addWidget(bRMouseMouseShow_, 0, 3);
  move->addWidget(rbRMouseMoveX_, 1, 0, 1, 4);
  move->addWidget(move_y, 2, 0);
  move->addWidget(lRMouseMoveY_, 2, 1);
  move->addWidget(rbRMouseMoveY_, 3, 0, 1, 4);
  move->setColumnStretch(2, 1);

  rgRMouseWheel_ = Panel("rgRMouseWheel", tr("Reaction mouse wheel"));
  lRMouseWheel_ = Value(rgRMouseWheel_, "lRMouseWheel", QStringLiteral("0"), QStringLiteral("-10"));
  tbRMouseWheel_ = Bar(rgRMouseWheel_, "tbRMouseWheel", -10, 10, 0);
  tbRMouseWheel_->setToolTip(tr("Wheel steps a hit: up above 0, down below"));
  QGridLayout* wheel = Grid(rgRMouseWheel_);
  auto* amount = new QLabel(tr("Amount:"), rgRMouseWheel_);
  amount->setBuddy(tbRMouseWheel_);
  wheel->addWidget(amount, 0, 0);
  wheel->addWidget(lRMouseWheel_, 0, 1);
  wheel->addWidget(tbRMouseWheel_, 1, 0, 1, 3);
  wheel->setColumnStretch(2, 1);

  gbRCommandLine_ = Panel("gbRCommandLine", tr("Command line"));
  mCommandLine_ = Named(new QPlainTextEdit(gbRCommandLine_), "mCommandLine");
  mCommandLine_->setToolTip(
      tr("Runs this command line. While the command started last is still running, "
         "the rule does not start it again."));
  mCommandLine_->setFixedHeight(mCommandLine_->fontMetrics().lineSpacing() * 3 + 14);
  mCommandLine_->setMinimumWidth(240);
  bCmdTest_ = Named(new QPushButton(tr("Test"), gbRCommandLine_), "bCmdTest");
  bCmdTest_->setToolTip(tr("Runs the command line now"));
  auto* reference = new QLineEdit(
      QStringLiteral("https://learn.microsoft.com/windows-server/administration/windows-commands/"
                     "rundll32"),
      gbRCommandLine_);
  reference->setObjectName(QStringLiteral("eCommandReference"));
  reference->setReadOnly(true);
  reference->setToolTip(reference->text());
  QGridLayout* command = Grid(gbRCommandLine_);
  command->addWidget(mCommandLine_, 0, 0, 1, 2);
  command->addWidget(bCmdTest_, 1, 0);
  command->addWidget(new QLabel(tr("Others usefull rundll32 commands:"), gbRCommandLine_), 2, 0, 1,
                     2);
  command->addWidget(reference, 3, 0, 1, 2);
  command->setColumnStretch(1, 1);
}

void ModeEditor::BuildRepeatPanels() {
  gbRRepeat_ = Panel("gbRRepeat", tr("Reaction repeat:"));
  cbReacionKeyRepeat_ =
      Named(new QCheckBox(tr("Repeat if key down:"), gbRRepeat_), "cbReacionKeyRepeat");
  tbReactionTempo_ = Bar(gbRRepeat_, "tbReactionTempo", 1, 50, 3);
  tbReactionTempo_->setEnabled(false);
  tbReactionTempo_->setToolTip(tr("Hits a second while the phone's key is held"));
  lRepeatTemp_ =
      Value(gbRRepeat_, "lRepeatTemp", tr("%1 hit/second").arg(3), tr("%1 hit/second").arg(50));
  QGridLayout* repeat = Grid(gbRRepeat_);
  repeat->addWidget(cbReacionKeyRepeat_, 0, 0, 1, 2);
  repeat->addWidget(tbReactionTempo_, 1, 0);
  repeat->addWidget(lRepeatTemp_, 1, 1);

  gbRAccPress_ = Panel("gbRAccPress", tr("Reaction acc repeat"));
  lRAccRepeat_ = Value(gbRAccPress_, "lRAccRepeat", tr("Repeat = 23 * acc"),
                       tr("Repeat tempo= %1 * acc").arg(10));
  tbRAccRepeat_ = Bar(gbRAccPress_, "tbRAccRepeat", 1, 10, 5);
  tbRAccRepeat_->setToolTip(tr("Repeats faster the further the phone tilts"));
  QGridLayout* acc_repeat = Grid(gbRAccPress_);
  acc_repeat->addWidget(lRAccRepeat_, 0, 0);
  acc_repeat->addWidget(tbRAccRepeat_, 1, 0);
}

void ModeEditor::ConnectPanels() {
  auto on_bar = [this](QSlider* bar, void (ModeEditor::*handler)(int, bool)) {
    QObject::connect(bar, &QSlider::valueChanged, bar,
                     [this, handler](int position) { (this->*handler)(position, true); });
  };
  on_bar(tbMinAcc_, &ModeEditor::tbMinAccChange);
  on_bar(tbMaxAcc_, &ModeEditor::tbMaxAccChange);
  on_bar(tbReactionTempo_, &ModeEditor::tbReactionTempoChange);
  on_bar(tbRAccRepeat_, &ModeEditor::tbRAccRepeatChange);
  on_bar(tbRMouseWheel_, &ModeEditor::tbRMouseWheelChange);
  on_bar(rbRMouseMoveX_, &ModeEditor::rbRMouseMoveXChange);
  on_bar(rbRMouseMoveY_, &ModeEditor::rbRMouseMoveYChange);
  QObject::connect(cbReacionKeyRepeat_, &QCheckBox::toggled, cbReacionKeyRepeat_,
                   [this](bool checked) { cbReacionKeyRepeatClick(checked, true); });
  QObject::connect(rgActionKeyModeButtons_, &QButtonGroup::idClicked, rgActionKeyMode_,
                   [this](int item) { rgActionKeyModeClick(item); });
  QObject::connect(rgReactionMouseKeyButtons_, &QButtonGroup::idClicked, rgReactionMouseKey_,
                   [this](int item) { rgReactionMouseKeyClick(item); });
  QObject::connect(bRMouseMouseShow_, &QPushButton::clicked, bRMouseMouseShow_,
                   [this] { bRMouseMouseShowClick(); });
  QObject::connect(mCommandLine_, &QPlainTextEdit::textChanged, mCommandLine_,
                   [this] { mCommandLineChange(); });
  QObject::connect(bCmdTest_, &QPushButton::clicked, bCmdTest_, [this] { bCmdTestClick(); });
}

QWidget* ModeEditor::gbRRepeat() const {
  return gbRRepeat_;
}
QWidget* ModeEditor::bAddMode() const {
  return bAddMode_;
}
QWidget* ModeEditor::gbRCommandLine() const {
  return gbRCommandLine_;
}
QWidget* ModeEditor::lHelp() const {
  return lHelp_;
}

}  // namespace quorvex
