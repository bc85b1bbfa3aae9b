// Construction of the mode list, the rule group and the editor's panels, as the window's design
// holds them, and the wiring of the panels' controls.

#include "gui/mode_editor.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFont>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSlider>
#include <array>
#include <string_view>

#include "core/session.h"
#include "core/vocabularies.h"
#include "gui/axis_value_bar.h"
#include "input/command_line.h"

namespace quorvex {

namespace {

constexpr int kModeListWidth = 110;

template <typename W>
W* Named(W* widget, const char* name, QRect geometry) {
  widget->setObjectName(QString::fromLatin1(name));
  widget->setGeometry(geometry);
  return widget;
}

QLabel* Caption(QWidget* parent, const char* text, QRect geometry) {
  auto* label = new QLabel(QString::fromLatin1(text), parent);
  label->setGeometry(geometry);
  return label;
}

QSlider* Bar(QWidget* parent, const char* name, QRect geometry, int min, int max, int position) {
  auto* bar = Named(new QSlider(Qt::Horizontal, parent), name, geometry);
  bar->setRange(min, max);
  bar->setValue(position);
  return bar;
}

// A radio group: a group box of radio buttons, one per item, in an exclusive button group whose
// ids are the item indexes.
template <size_t N>
QButtonGroup* RadioItems(QGroupBox* box, const std::array<std::string_view, N>& items) {
  auto* group = new QButtonGroup(box);
  for (size_t i = 0; i < N; ++i) {
    auto* button =
        new QRadioButton(QString::fromUtf8(items[i].data(), qsizetype(items[i].size())), box);
    button->setObjectName(box->objectName() + QString::number(i));
    button->setGeometry(8, 16 + int(i) * 16, box->width() - 16, 16);
    group->addButton(button, int(i));
  }
  return group;
}

}  // namespace

ModeEditor::ModeEditor(ModeEditorEnv env)
    : env_(std::move(env)), user_mode_(env_.session.actions, *env_.writer) {
  if (!env_.run_command) env_.run_command = [](const std::string& text) { RunCommandLine(text); };
  BuildModeList();
  BuildUserGroup();
  BuildActionPanels();
  BuildReactionPanels();
  BuildRepeatPanels();
  ConnectPanels();
}

// The rows leave `actions` first; then every control made here goes, the form staying.
ModeEditor::~ModeEditor() {
  DeleteAllRows();
  for (const ModeItem& item : mode_items_) delete item.delete_button;
  delete button_to_free_;
  for (QWidget* w : std::initializer_list<QWidget*>{
           rgMode_, bAddMode_, Label5_, lHelp_, eModeName_, gbUser_, gbActionAcc_, gbActionKey_,
           gbReactionKey_, rgReactionMouse_, gbReactionMouseMove_, rgRMouseWheel_, gbRCommandLine_,
           gbRRepeat_, gbRAccPress_}) {
    delete w;
  }
}

QGroupBox* ModeEditor::Panel(const char* name, const char* caption, int width, int height) {
  auto* panel = Named(new QGroupBox(QString::fromLatin1(caption), env_.form), name,
                      QRect(0, 0, width, height));
  panel->hide();
  return panel;
}

void ModeEditor::BuildModeList() {
  const int left = env_.mode_list_left, top = env_.mode_list_top;
  rgMode_ = Named(new QGroupBox(QStringLiteral("Mode"), env_.form), "rgMode",
                  QRect(left, top, kModeListWidth, 24));
  rgModeButtons_ = new QButtonGroup(rgMode_);
  bAddMode_ = Named(new QPushButton(QStringLiteral("Add"), env_.form), "bAddMode",
                    QRect(left, top, 60, 22));
  QObject::connect(bAddMode_, &QPushButton::clicked, bAddMode_, [this] { bAddModeClick(); });
  Label5_ = Named(new QLabel(QStringLiteral("Label5"), env_.form), "Label5", QRect(0, 0, 44, 14));
  for (const char* name : {"Mouse", "LFS mouse", "User"}) {
    mode_items_.push_back({NewModeButton(name), nullptr, name});
  }
  {
    // The design's selection, not a change of it.
    const QSignalBlocker quiet(mode_items_.front().button);
    mode_items_.front().button->setChecked(true);
  }
  PlaceModeItems();
  rgMode_->show();
  bAddMode_->show();
  Label5_->show();

  lHelp_ = Named(new QLabel(env_.form), "lHelp", QRect(0, 0, 200, 14));
  lHelp_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  lHelp_->show();
  eModeName_ = Named(new QLineEdit(env_.form), "eModeName", QRect(0, 0, 120, 20));
  eModeName_->hide();
  QObject::connect(eModeName_, &QLineEdit::textEdited, eModeName_, [this] { eModeNameChange(); });
}

void ModeEditor::BuildUserGroup() {
  gbUser_ = Named(new QGroupBox(env_.form), "gbUser", QRect(0, 30, 240, 60));
  gbUser_->hide();
  QFont bold = gbUser_->font();
  bold.setBold(true);
  action_heading_ = Caption(gbUser_, "Action", QRect(25, 14, 60, 14));
  action_heading_->setFont(bold);
  Caption(gbUser_, "Reaction", QRect(112, 14, 60, 14))->setFont(bold);

  // The hidden templates that every row copies its sizes and places from.
  cbUserAction_ = Named(new QComboBox(gbUser_), "cbUserAction", QRect(25, 29, 81, 21));
  cbUserReaction_ = Named(new QComboBox(gbUser_), "cbUserReaction", QRect(112, 29, 97, 21));
  bDeleteUser_ =
      Named(new QPushButton(QStringLiteral("-"), gbUser_), "bDeleteUser", QRect(213, 32, 17, 17));
  cbSelectAction_ = Named(new QRadioButton(gbUser_), "cbSelectAction", QRect(6, 32, 17, 17));
  for (QWidget* t : std::initializer_list<QWidget*>{cbUserAction_, cbUserReaction_, bDeleteUser_,
                                                    cbSelectAction_}) {
    t->hide();
  }
  row_buttons_ = new QButtonGroup(gbUser_);
}

void ModeEditor::BuildActionPanels() {
  gbActionAcc_ = Panel("gbActionAcc", "Action acceleration", 190, 118);
  Caption(gbActionAcc_, "Work from: ", QRect(8, 18, 66, 14));
  lBeginAcc_ =
      Named(new QLabel(QStringLiteral("-1000"), gbActionAcc_), "lBeginAcc", QRect(76, 18, 50, 14));
  tbMinAcc_ = Bar(gbActionAcc_, "tbMinAcc", QRect(8, 34, 174, 20), -1000, 1000, -1000);
  Caption(gbActionAcc_, "Work to:", QRect(8, 58, 66, 14));
  lEndAcc_ =
      Named(new QLabel(QStringLiteral("1000"), gbActionAcc_), "lEndAcc", QRect(76, 58, 50, 14));
  tbMaxAcc_ = Bar(gbActionAcc_, "tbMaxAcc", QRect(8, 74, 174, 20), -1000, 1000, 1000);
  // Under the bars, on their scale: where the phone stands now.
  live_value_ = Named(new AxisValueBar(gbActionAcc_), "liveValue", QRect(12, 98, 166, 12));
  live_value_->setToolTip(QStringLiteral("The phone's tilt now, against the range"));
  live_value_->hide();

  gbActionKey_ = Panel("gbActionKey", "Action key", 124, 94);
  rgActionKeyMode_ = Named(new QGroupBox(QStringLiteral("Work on key:"), gbActionKey_),
                           "rgActionKeyMode", QRect(8, 16, 108, 70));
  rgActionKeyModeButtons_ = RadioItems(rgActionKeyMode_, key_mode_names);
  rgActionKeyModeButtons_->button(0)->setChecked(true);
}

void ModeEditor::BuildReactionPanels() {
  gbReactionKey_ = Panel("gbReactionKey", "Reaction keyboard", 200, 48);
  Caption(gbReactionKey_, "Key:", QRect(8, 20, 24, 14));
  eReactionKey_ =
      Named(new QLineEdit(QStringLiteral("Press here key combination..."), gbReactionKey_),
            "eReactionKey", QRect(36, 18, 156, 20));
  eReactionKey_->setReadOnly(true);
  InstallKeyCapture();

  rgReactionMouse_ = Panel("rgReactionMouse", "Reaction mouse press", 130, 94);
  rgReactionMouseKey_ = Named(new QGroupBox(QStringLiteral("Key"), rgReactionMouse_),
                              "rgReactionMouseKey", QRect(8, 16, 114, 70));
  rgReactionMouseKeyButtons_ = RadioItems(rgReactionMouseKey_, mouse_button_names);
  rgReactionMouseKeyButtons_->button(0)->setChecked(true);

  gbReactionMouseMove_ = Panel("gbReactionMouseMove", "Reaction mouse move", 220, 100);
  Caption(gbReactionMouseMove_, "X:", QRect(8, 20, 14, 14));
  lRMouseMoveX_ = Named(new QLabel(QStringLiteral("0"), gbReactionMouseMove_), "lRMouseMoveX",
                        QRect(24, 20, 60, 14));
  rbRMouseMoveX_ =
      Bar(gbReactionMouseMove_, "rbRMouseMoveX", QRect(8, 36, 204, 20), -1000, 1000, 0);
  Caption(gbReactionMouseMove_, "Y:", QRect(8, 58, 14, 14));
  lRMouseMoveY_ = Named(new QLabel(QStringLiteral("0"), gbReactionMouseMove_), "lRMouseMoveY",
                        QRect(24, 58, 60, 14));
  rbRMouseMoveY_ =
      Bar(gbReactionMouseMove_, "rbRMouseMoveY", QRect(8, 74, 204, 20), -1000, 1000, 0);
  bRMouseMouseShow_ = Named(new QPushButton(QStringLiteral("Point to"), gbReactionMouseMove_),
                            "bRMouseMouseShow", QRect(136, 14, 76, 20));

  rgRMouseWheel_ = Panel("rgRMouseWheel", "Reaction mouse wheel", 200, 60);
  Caption(rgRMouseWheel_, "Amount:", QRect(8, 20, 52, 14));
  lRMouseWheel_ =
      Named(new QLabel(QStringLiteral("0"), rgRMouseWheel_), "lRMouseWheel", QRect(62, 20, 40, 14));
  tbRMouseWheel_ = Bar(rgRMouseWheel_, "tbRMouseWheel", QRect(8, 36, 184, 20), -10, 10, 0);

  gbRCommandLine_ = Panel("gbRCommandLine", "Command line", 260, 150);
  mCommandLine_ = Named(new QPlainTextEdit(gbRCommandLine_), "mCommandLine", QRect(8, 16, 244, 60));
  mCommandLine_->setToolTip(
      QStringLiteral("Runs this command line. While the command started last is still running, "
                     "the rule does not start it again."));
  bCmdTest_ = Named(new QPushButton(QStringLiteral("Test"), gbRCommandLine_), "bCmdTest",
                    QRect(8, 80, 60, 22));
  Caption(gbRCommandLine_, "Others usefull rundll32 commands:", QRect(8, 106, 244, 14));
  auto* reference = new QLineEdit(
      QStringLiteral("https://learn.microsoft.com/windows-server/administration/windows-commands/"
                     "rundll32"),
      gbRCommandLine_);
  reference->setGeometry(8, 122, 244, 20);
  reference->setReadOnly(true);
}

void ModeEditor::BuildRepeatPanels() {
  gbRRepeat_ = Panel("gbRRepeat", "Reaction repeat:", 220, 64);
  cbReacionKeyRepeat_ = Named(new QCheckBox(QStringLiteral("Repeat if key down:"), gbRRepeat_),
                              "cbReacionKeyRepeat", QRect(8, 16, 184, 19));
  tbReactionTempo_ = Bar(gbRRepeat_, "tbReactionTempo", QRect(8, 38, 120, 20), 1, 50, 3);
  tbReactionTempo_->setEnabled(false);
  lRepeatTemp_ = Named(new QLabel(QStringLiteral("3 hit/second"), gbRRepeat_), "lRepeatTemp",
                       QRect(132, 40, 84, 14));

  gbRAccPress_ = Panel("gbRAccPress", "Reaction acc repeat", 200, 56);
  lRAccRepeat_ = Named(new QLabel(QStringLiteral("Repeat = 23 * acc"), gbRAccPress_), "lRAccRepeat",
                       QRect(8, 16, 184, 14));
  tbRAccRepeat_ = Bar(gbRAccPress_, "tbRAccRepeat", QRect(8, 32, 184, 20), 1, 10, 5);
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
