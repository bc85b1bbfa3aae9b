// SPDX-License-Identifier: GPL-3.0-or-later
// The mode list and the rule editor on the offscreen platform, over a temporary modes folder,
// with a real reaction engine reading the same rules on its own thread while the tests edit.

#include "gui/mode_editor.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QTest>
#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <thread>

#include "core/session.h"
#include "core/vocabularies.h"
#include "gui/axis_value_bar.h"
#include "gui/old_modes_question.h"
#include "input/reaction_engine.h"
#include "modes/key_names.h"
#include "modes/mode_file.h"
#include "modes/mode_search.h"
#include "modes/text_file.h"
#include "support/recording_backend.h"
#include "support/temp_dir.h"
#include "support/vocabulary_index.h"

using namespace quorvex;

inline void PrintTo(const QString& s, std::ostream* os) {
  *os << '"' << s.toStdString() << '"';
}

namespace {

namespace fs = std::filesystem;

// The sixteen stored fields, for comparing rules.
auto Stored(const Akcja& r) {
  return std::make_tuple(r.action, r.reaction, r.action_key, r.reaction_key, r.acc_min, r.acc_max,
                         r.acc_speed, r.action_updown, r.reaction_updown, r.reaction_shift,
                         r.reaction_button, r.r_command_line, r.reaction_follow, r.reaction_tempo,
                         r.r_mouse_move_x, r.r_mouse_move_y);
}

Akcja Rule(int action, int reaction) {
  Akcja r;
  r.action = int8_t(action);
  r.reaction = int8_t(reaction);
  r.action_key = ActionCode(action);
  return r;
}

class ModeEditorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    session.started = true;  // the phone runs: the engine performs the rules
    form.resize(1400, 700);
    mouse_panel = new QGroupBox(QStringLiteral("Mouse"), &form);
    mouse_panel->setGeometry(0, 0, 196, 158);
    mouse_panel->hide();
    engine_thread = std::thread([this] { engine.Run(); });
  }

  void TearDown() override {
    if (editor) editor->DeleteAllRows();
    session.stop_reaction = true;
    session.reaction_wake.Signal();
    engine_thread.join();
    Held held(session.actions);
    EXPECT_TRUE(session.actions.value.empty());
  }

  // The mode told to the engine, as the controller takes it: at once, with a wake.
  std::function<void(int32_t)> SetMode() {
    return [this](int32_t mode) {
      session.mode = mode;
      session.reaction_wake.Signal();
    };
  }

  // The window's start-up: the design's list, the mode files found, the saved mode shown.
  void Start(int saved_mode = 0) {
    ModeEditorEnv env{&form, session.actions, mouse_panel, SetMode()};
    env.pointer_pos = [this](int* x, int* y) {
      *x = pointer_x;
      *y = pointer_y;
      return true;
    };
    env.right_button_down = [this] { return right_button; };
    env.run_command = [this](const std::string& text) { commands.push_back(text); };
    env.modes_dir = dir.path.string();
    env.show_error = [this](const std::string& text) { errors.push_back(text); };
    env.confirm = [this](const std::string& question, std::function<void()> yes) {
      questions.push_back(question);
      if (answer_yes) yes();
    };
    env.writer = &writer;
    editor = std::make_unique<ModeEditor>(std::move(env));
    editor->SetScreenSize(1920, 1080);
    editor->SetScreenSize(1920, 1080);
    editor->RemovePlaceholder();
    for (const std::string& name : FindModeNames(dir.path.string())) editor->AddModeToList(name);
    editor->SelectMode(saved_mode);
    editor->rgModeClick();
    form.show();
  }

  void WriteMode(const std::string& name, const std::vector<Akcja>& rules) {
    std::vector<const Akcja*> pointers;
    for (const Akcja& r : rules) pointers.push_back(&r);
    ASSERT_TRUE(SaveModeFile(dir.File(name + ".ini"), pointers));
  }
  std::vector<Akcja> ReadMode(const std::string& name) {
    return LoadModeFile(dir.File(name + ".ini")).rules;
  }
  bool Exists(const std::string& name) { return fs::exists(dir.File(name + ".ini")); }

  template <typename T>
  T* Find(const char* name) {
    T* w = form.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
  }

  // The mode list's items in screen order.
  std::vector<QRadioButton*> ModeButtons() {
    auto buttons = Find<QGroupBox>("rgMode")->findChildren<QRadioButton*>();
    std::sort(buttons.begin(), buttons.end(),
              [](QRadioButton* a, QRadioButton* b) { return a->y() < b->y(); });
    return {buttons.begin(), buttons.end()};
  }
  QStringList ModeTexts() {
    QStringList texts;
    for (QRadioButton* b : ModeButtons()) texts << b->text();
    return texts;
  }
  void ClickMode(int index) { ModeButtons().at(index)->click(); }

  // The "-" button beside mode item `index`, found by its place: level with the item.
  QPushButton* ModeDeleteButton(int index) {
    const QRect list = Find<QGroupBox>("rgMode")->geometry();
    QRadioButton* button = ModeButtons().at(index);
    const QRect item(button->mapTo(&form, QPoint(0, 0)), button->size());
    for (QPushButton* b : form.findChildren<QPushButton*>()) {
      if (b->isVisible() && b->text() == QStringLiteral("-") && b->parent() == &form &&
          b->x() >= list.x() && b->geometry().center().y() >= item.top() &&
          b->geometry().center().y() <= item.bottom()) {
        return b;
      }
    }
    return nullptr;
  }

  void Rename(const QString& name) {
    QLineEdit* box = Find<QLineEdit>("eModeName");
    box->setText(name);
    Q_EMIT box->textEdited(name);
  }

  std::vector<ControlPair*> Rows() {
    std::vector<ControlPair*> rows;
    for (const ControlPair& r : editor->rows()) rows.push_back(const_cast<ControlPair*>(&r));
    return rows;
  }
  // The user's choice in a row's lists.
  void PickAction(ControlPair* row, std::string_view name) {
    row->action_box->setCurrentIndex(ActionIndex(name));
    Q_EMIT row->action_box->activated(row->action_box->currentIndex());
  }
  void PickReaction(ControlPair* row, std::string_view name) {
    row->reaction_box->setCurrentIndex(ReactionIndex(name));
    Q_EMIT row->reaction_box->activated(row->reaction_box->currentIndex());
  }
  void SelectRow(ControlPair* row) { row->select_button->click(); }

  std::vector<const Akcja*> Actions() {
    Held held(session.actions);
    return {session.actions.value.begin(), session.actions.value.end()};
  }
  const Akcja& RuleOf(const ControlPair* row) { return editor->RuleOf(row); }

  QWidget* Shown(const char* name) {
    QWidget* w = Find<QWidget>(name);
    return w != nullptr && w->isVisible() ? w : nullptr;
  }

  TempDir dir;
  Session session;
  RecordingBackend backend;
  SteadyClock clock;
  ReactionEngine engine{session, backend, clock, [](const Akcja&) { return CommandStart{}; }};
  std::thread engine_thread;
  QWidget form;
  QGroupBox* mouse_panel = nullptr;
  std::unique_ptr<ModeEditor> editor;
  int pointer_x = 0, pointer_y = 0;
  bool right_button = false;
  std::vector<std::string> commands;
  std::vector<std::string> errors;     // the messages of failed saves
  std::vector<std::string> questions;  // what the user was asked
  bool answer_yes = true;
  FileWriter writer = SystemFileWriter();
};

// --- The mode list.

TEST_F(ModeEditorTest, BuiltInModesShowTheirPanelAndHelp) {
  Start();
  EXPECT_EQ(ModeTexts(), (QStringList{QStringLiteral("Mouse"), QStringLiteral("LFS mouse")}));
  QLabel* help = Find<QLabel>("lHelp");
  QGroupBox* list = Find<QGroupBox>("rgMode");
  EXPECT_EQ(session.mode, 0);
  EXPECT_TRUE(mouse_panel->isVisible());
  EXPECT_EQ(mouse_panel->pos(), QPoint(list->x() + list->width() + 5, list->y()));
  // The hint keeps the words of old, the micro:bit's buttons after them; the label shows the
  // same as a table whose columns line up in any font.
  EXPECT_TRUE(list->toolTip().startsWith(
      QStringLiteral("Mouse mode.\nKeys: 'SELECT' Left click\n              'LEFT'      Back\n")));
  EXPECT_TRUE(list->toolTip().endsWith(
      QStringLiteral("micro:bit: A left click, B right click, A+B middle click, logo pause "
                     "(V1: face down)")));
  EXPECT_TRUE(help->text().contains(QStringLiteral(
      "<tr><td>Left click&nbsp;&nbsp;</td><td>'SELECT'&nbsp;&nbsp;</td><td>A</td></tr>")));
  EXPECT_TRUE(help->text().contains(QStringLiteral(
      "<tr><td>Pause&nbsp;&nbsp;</td><td>&nbsp;&nbsp;</td><td>logo (V1: face down)</td></tr>")));
  EXPECT_EQ(help->pos(), QPoint(mouse_panel->x(), mouse_panel->y() + mouse_panel->height() + 4));
  // Items 24 apart, one pitch more for the list.
  EXPECT_EQ(ModeButtons()[1]->y() - ModeButtons()[0]->y(), 24);
  EXPECT_GE(list->height(), 24 * 2 + 24);
  EXPECT_EQ(Find<QPushButton>("bAddMode")->y(), list->y() + list->height());
  EXPECT_FALSE(Find<QLineEdit>("eModeName")->isVisible());

  ClickMode(1);
  EXPECT_EQ(session.mode, 1);
  EXPECT_EQ(editor->mode_panel(), nullptr);
  EXPECT_FALSE(mouse_panel->isVisible());
  EXPECT_FALSE(Find<QLineEdit>("eModeName")->isVisible());
  EXPECT_TRUE(list->toolTip().startsWith(QStringLiteral(
      "Live For Speed    mouse mode.\nSet 'W' accelerattion\n       'S' breaks\nTurn on mouse "
      "steering\n")));
  EXPECT_TRUE(help->text().contains(QStringLiteral("<td>Brakes (S)&nbsp;&nbsp;</td><td>'4'")));
  EXPECT_EQ(help->pos(), QPoint(list->x() + list->width() + 5, list->y() + 2));
}

TEST_F(ModeEditorTest, EveryControlCarriesItsName) {
  Start();
  for (const char* name : {"rgMode",
                           "bAddMode",
                           "eModeName",
                           "lHelp",
                           "gbUser",
                           "cbUserAction",
                           "cbUserReaction",
                           "bDeleteUser",
                           "cbSelectAction",
                           "gbActionAcc",
                           "tbMinAcc",
                           "lBeginAcc",
                           "tbMaxAcc",
                           "lEndAcc",
                           "gbActionKey",
                           "rgActionKeyMode",
                           "gbReactionKey",
                           "eReactionKey",
                           "rgReactionMouse",
                           "rgReactionMouseKey",
                           "gbReactionMouseMove",
                           "rbRMouseMoveX",
                           "rbRMouseMoveY",
                           "lRMouseMoveX",
                           "lRMouseMoveY",
                           "bRMouseMouseShow",
                           "rgRMouseWheel",
                           "tbRMouseWheel",
                           "lRMouseWheel",
                           "gbRCommandLine",
                           "mCommandLine",
                           "bCmdTest",
                           "gbRRepeat",
                           "cbReacionKeyRepeat",
                           "tbReactionTempo",
                           "lRepeatTemp",
                           "gbRAccPress",
                           "tbRAccRepeat",
                           "lRAccRepeat",
                           "Label5"}) {
    EXPECT_EQ(form.findChildren<QWidget*>(QString::fromLatin1(name)).size(), 1) << name;
  }
  EXPECT_EQ(editor->tbMinAcc(), Find<QSlider>("tbMinAcc"));
  EXPECT_EQ(editor->gbRCommandLine(), Find<QWidget>("gbRCommandLine"));
}

TEST_F(ModeEditorTest, StartShowsTheSavedModeAndPastTheEndTheLast) {
  WriteMode("User1", {Rule(7, 5)});
  WriteMode("Zed", {});
  std::ofstream(dir.File("conf.ini")) << "[Main]\r\n";
  Start(7);
  EXPECT_EQ(ModeTexts(), (QStringList{QStringLiteral("Mouse"), QStringLiteral("LFS mouse"),
                                      QStringLiteral("User1"), QStringLiteral("Zed")}));
  EXPECT_EQ(session.mode, 3);
  EXPECT_EQ(editor->mode_panel(), Find<QWidget>("gbUser"));
  // A file without rules gives two empty rows.
  EXPECT_EQ(Rows().size(), 2u);
  EXPECT_EQ(Find<QLineEdit>("eModeName")->text(), QStringLiteral("Zed"));
}

TEST_F(ModeEditorTest, AddTakesTheSmallestFreeUserNumber) {
  const struct {
    std::vector<std::string> files;
    std::string added;
  } cases[] = {{{"User1", "User2"}, "User3"}, {{"User2"}, "User1"}, {{}, "User1"}};
  for (const auto& c : cases) {
    for (const fs::directory_entry& e : fs::directory_iterator(dir.path)) fs::remove(e.path());
    for (const std::string& f : c.files) WriteMode(f, {Rule(3, 1)});
    editor.reset();
    Start();
    Find<QPushButton>("bAddMode")->click();
    EXPECT_EQ(ModeTexts().back().toStdString(), c.added);
    EXPECT_EQ(session.mode, int(ModeTexts().size()) - 1) << "the new mode is selected";
    EXPECT_TRUE(ModeButtons().back()->isChecked());
    // No user mode shown since start: the new mode has no rules.
    EXPECT_TRUE(Exists(c.added));
    EXPECT_EQ(LoadModeFile(dir.File(c.added + ".ini")).count, 0);
  }
}

TEST_F(ModeEditorTest, AddedModeCopiesTheRulesOfTheModeShownLast) {
  WriteMode("User1", {Rule(7, 5), Rule(0, 8)});
  Start(2);
  ClickMode(1);
  Find<QPushButton>("bAddMode")->click();
  ASSERT_EQ(ModeTexts().back(), QStringLiteral("User2"));
  const std::vector<Akcja> copied = ReadMode("User2");
  ASSERT_EQ(copied.size(), 2u);
  EXPECT_EQ(Stored(copied[0]), Stored(Rule(7, 5)));
  EXPECT_EQ(Stored(copied[1]), Stored(Rule(0, 8)));
}

TEST_F(ModeEditorTest, RenameReachesTheFileWhenTheModeIsLeft) {
  WriteMode("User1", {Rule(7, 5)});
  Start(2);
  Rename(QStringLiteral("Racing"));
  EXPECT_EQ(ModeTexts()[2], QStringLiteral("Racing"));
  EXPECT_TRUE(Exists("User1")) << "the file keeps its name until the mode is left";
  ClickMode(0);
  EXPECT_FALSE(Exists("User1"));
  ASSERT_TRUE(Exists("Racing"));
  ASSERT_EQ(ReadMode("Racing").size(), 1u);
  EXPECT_EQ(Stored(ReadMode("Racing")[0]), Stored(Rule(7, 5)));

  // Renamed and renamed back before leaving: the file keeps its name.
  ClickMode(2);
  Rename(QStringLiteral("Other"));
  Rename(QStringLiteral("Racing"));
  ClickMode(1);
  EXPECT_TRUE(Exists("Racing"));
  EXPECT_FALSE(Exists("Other"));
  EXPECT_EQ(ReadMode("Racing").size(), 1u);
}

TEST_F(ModeEditorTest, ARenameThatCannotBeWrittenKeepsTheOldFile) {
  WriteMode("User1", {Rule(7, 5)});
  Start(2);
  Rename(QStringLiteral("Fly"));
  // Something takes the new file's place before the mode is left.
  fs::create_directory(dir.File("Fly.ini"));
  ClickMode(0);
  ASSERT_TRUE(Exists("User1"));
  EXPECT_EQ(ReadMode("User1").size(), 1u);
}

TEST_F(ModeEditorTest, NamesThatCannotNameTheFileAreRefused) {
  WriteMode("User1", {Rule(7, 5)});
  WriteMode("User2", {Rule(8, 6)});
  Start(2);
  // A file made after the search, by hand while the program runs.
  std::ofstream(dir.File("Unlisted.ini")) << "count: 0 \r\n";
  QLineEdit* box = Find<QLineEdit>("eModeName");
  for (const char* bad : {"", "a/b", ".", "..", "conf", "User2", "Unlisted"}) {
    Rename(QString::fromLatin1(bad));
    EXPECT_EQ(ModeTexts()[2], QStringLiteral("User1")) << bad;
    EXPECT_NE(box->toolTip(), ModeEditor::NameHint()) << bad << ": the hint says the problem";
    EXPECT_FALSE(box->styleSheet().isEmpty()) << bad;
  }
  Rename(QString(QChar(0)));
  EXPECT_EQ(ModeTexts()[2], QStringLiteral("User1"));
  Rename(QStringLiteral("Good name"));
  EXPECT_EQ(ModeTexts()[2], QStringLiteral("Good name"));
  EXPECT_EQ(box->toolTip(), ModeEditor::NameHint());
  EXPECT_TRUE(box->styleSheet().isEmpty());

  Rename(QStringLiteral("a/b"));
  ClickMode(3);
  // The last good name was saved; the other modes are untouched.
  EXPECT_TRUE(Exists("Good name"));
  EXPECT_FALSE(Exists("User1"));
  EXPECT_EQ(ReadMode("User2").size(), 1u);
  EXPECT_EQ(ReadMode("User2")[0].action, 8);
  EXPECT_EQ(box->toolTip(), ModeEditor::NameHint()) << "a newly shown mode starts unmarked";
}

// A folder of more modes than the screen is high: the list scrolls inside its box instead of
// growing the window, and each "-" follows its item into and out of view.
TEST_F(ModeEditorTest, AListTallerThanTheScreenScrolls) {
  for (int i = 0; i < 300; ++i) WriteMode("M" + std::to_string(1000 + i), {Rule(3, 1)});
  Start();
  ASSERT_EQ(editor->ModeCount(), 302);
  QGroupBox* list = Find<QGroupBox>("rgMode");
  const int screen = QGuiApplication::primaryScreen()->availableGeometry().height();
  EXPECT_LE(list->y() + list->height(), screen);
  EXPECT_EQ(Find<QPushButton>("bAddMode")->y(), list->y() + list->height());
  QScrollBar* bar = list->findChild<QScrollArea*>()->verticalScrollBar();
  ASSERT_GT(bar->maximum(), 0);
  EXPECT_NE(ModeDeleteButton(2), nullptr) << "the first user mode is in view";
  EXPECT_EQ(ModeDeleteButton(301), nullptr) << "the last one is not";

  bar->setValue(bar->maximum());
  EXPECT_EQ(ModeDeleteButton(2), nullptr);
  QPushButton* last = ModeDeleteButton(301);
  ASSERT_NE(last, nullptr);
  last->click();
  EXPECT_FALSE(Exists("M1299"));
  EXPECT_EQ(editor->ModeCount(), 301);
  EXPECT_TRUE(Exists("M1298"));
}

TEST_F(ModeEditorTest, DeletingTheSelectedMode) {
  WriteMode("A", {Rule(3, 1)});
  WriteMode("B", {Rule(4, 5), Rule(0, 8)});
  // The selected mode at index 2: "LFS mouse" is selected after it.
  Start(2);
  const int four_items_high = Find<QGroupBox>("rgMode")->height();
  ModeDeleteButton(2)->click();
  EXPECT_FALSE(Exists("A"));
  EXPECT_EQ(session.mode, 1);
  EXPECT_EQ(ModeTexts(), (QStringList{QStringLiteral("Mouse"), QStringLiteral("LFS mouse"),
                                      QStringLiteral("B")}));
  EXPECT_EQ(Find<QGroupBox>("rgMode")->height(), four_items_high - 24);
  editor->FreePendingButton();

  // The selected mode at index 3: the mode at index 2 is shown with its rules from its file.
  WriteMode("C", {Rule(9, 9)});
  editor->AddModeToList("C");
  ClickMode(3);
  ModeDeleteButton(3)->click();
  EXPECT_FALSE(Exists("C"));
  EXPECT_EQ(session.mode, 2);
  std::vector<ControlPair*> rows = Rows();
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(Stored(RuleOf(rows[0])), Stored(Rule(4, 5)));
  EXPECT_EQ(Stored(RuleOf(rows[1])), Stored(Rule(0, 8)));
  EXPECT_EQ(rows[0]->action_box->currentIndex(), 4);
  EXPECT_EQ(rows[1]->reaction_box->currentIndex(), 8);
  EXPECT_EQ(ReadMode("B").size(), 2u);
  EXPECT_EQ(Find<QPushButton>("bAddMode")->y(),
            Find<QGroupBox>("rgMode")->y() + Find<QGroupBox>("rgMode")->height());
}

TEST_F(ModeEditorTest, DeletingARenamedShownModeLeavesNoFileBehind) {
  WriteMode("User1", {Rule(7, 5)});
  Start(2);
  Rename(QStringLiteral("Renamed"));
  ModeDeleteButton(2)->click();
  EXPECT_FALSE(Exists("User1"));
  EXPECT_FALSE(Exists("Renamed"));
  EXPECT_TRUE(FindModeNames(dir.path.string()).empty());
}

TEST_F(ModeEditorTest, DeleteButtonsMoveUpAndEachDeletesItsOwnMode) {
  for (const char* name : {"M1", "M2", "M3", "M4"}) WriteMode(name, {});
  Start();
  QPushButton* third = ModeDeleteButton(4);
  QPushButton* fourth = ModeDeleteButton(5);
  const int y3 = third->y(), y4 = fourth->y();
  ModeDeleteButton(2)->click();  // "M1"
  // The clicked button lives until the next status tick.
  EXPECT_EQ(third->y(), y3 - 24);
  EXPECT_EQ(fourth->y(), y4 - 24);
  editor->FreePendingButton();
  EXPECT_EQ(ModeTexts().size(), 5);

  fourth->click();  // now item 4: "M4"
  editor->FreePendingButton();
  EXPECT_FALSE(Exists("M4"));
  EXPECT_TRUE(Exists("M3"));
  EXPECT_EQ(ModeTexts().back(), QStringLiteral("M3"));
  third->click();  // now item 3: "M3"
  editor->FreePendingButton();
  EXPECT_FALSE(Exists("M3"));
  EXPECT_TRUE(Exists("M2"));
  EXPECT_EQ(ModeTexts(), (QStringList{QStringLiteral("Mouse"), QStringLiteral("LFS mouse"),
                                      QStringLiteral("M2")}));
}

TEST_F(ModeEditorTest, DeletingAnotherModeKeepsTheShownModesEdits) {
  WriteMode("A", {});
  WriteMode("B", {});
  Start(3);
  std::vector<ControlPair*> rows = Rows();
  PickAction(rows[0], "Key5");
  PickReaction(rows[0], "MousePress");
  Rename(QStringLiteral("Bee"));
  ModeDeleteButton(2)->click();  // "A", not the shown mode
  EXPECT_FALSE(Exists("A"));
  EXPECT_FALSE(Exists("B"));
  ASSERT_EQ(ReadMode("Bee").size(), 1u);
  EXPECT_EQ(ReadMode("Bee")[0].action, ActionIndex("Key5"));
  EXPECT_EQ(session.mode, 1);
}

// --- The rule rows.

TEST_F(ModeEditorTest, PickingAnActionAppendsARowOnlyInTheLastRow) {
  WriteMode("U", {});
  Start(2);
  std::vector<ControlPair*> rows = Rows();
  ASSERT_EQ(rows.size(), 2u);
  PickAction(rows[1], "AccY");
  ASSERT_EQ(Rows().size(), 3u);
  EXPECT_EQ(RuleOf(rows[1]).action_key, 301);
  EXPECT_EQ(Rows()[2]->action_box->y(),
            rows[1]->action_box->y() + rows[1]->action_box->height() + 2);
  const struct {
    const char* action;
    int code;
  } codes[] = {{"KeyBackspace", 1}, {"KeyGallery", 186}, {"AccZ", 302}, {"KeyStart", 42}};
  for (const auto& c : codes) {
    PickAction(rows[0], c.action);
    EXPECT_EQ(RuleOf(rows[0]).action_key, c.code) << c.action;
    EXPECT_EQ(RuleOf(rows[0]).action, ActionIndex(c.action));
  }
  EXPECT_EQ(Rows().size(), 3u) << "a middle row appends nothing";
  EXPECT_EQ(editor->edited_action(), &RuleOf(rows[0]));
  EXPECT_TRUE(rows[0]->select_button->isChecked());
  EXPECT_FALSE(rows[1]->select_button->isChecked());
  // Every row's rule, the empty one included, is a rule of the engine's list, in row order.
  std::vector<const Akcja*> expected;
  for (ControlPair* r : Rows()) expected.push_back(&RuleOf(r));
  EXPECT_EQ(Actions(), expected);
}

TEST_F(ModeEditorTest, PanelsOfTheSelectedRule) {
  WriteMode("U", {});
  Start(2);
  QWidget* group = Find<QWidget>("gbUser");
  ControlPair* row = Rows()[0];
  PickAction(row, "AccX");
  QWidget* acc = Shown("gbActionAcc");
  ASSERT_NE(acc, nullptr);
  const int beside = group->x() + group->width() + 3;
  EXPECT_EQ(acc->x(), beside) << "right of the group";
  const int row_top = group->y() + row->action_box->y();
  EXPECT_LE(acc->y(), row_top) << "level with the row";
  EXPECT_GT(acc->y() + acc->height(), row_top) << "level with the row";
  EXPECT_EQ(editor->action_panel(), acc);
  EXPECT_EQ(Shown("gbRAccPress"), nullptr) << "no reaction chosen yet";
  PickReaction(row, "MouseWheel");
  QWidget* wheel = Shown("rgRMouseWheel");
  ASSERT_NE(wheel, nullptr);
  EXPECT_EQ(wheel->x(), beside) << "under the action's panel";
  EXPECT_EQ(wheel->y(), acc->y() + acc->height() + 5);
  QWidget* acc_repeat = Shown("gbRAccPress");
  ASSERT_NE(acc_repeat, nullptr);
  EXPECT_EQ(acc_repeat->x(), wheel->x());
  EXPECT_EQ(acc_repeat->y(), wheel->y() + wheel->height() + 5);
  EXPECT_NE(Shown("gbActionAcc"), nullptr);

  ControlPair* key_row = Rows()[1];
  PickAction(key_row, "Key3");
  PickReaction(key_row, "Key");
  EXPECT_EQ(Shown("gbActionKey"), nullptr) << "the PC key follows the phone key";
  EXPECT_EQ(Shown("gbActionAcc"), nullptr);
  QWidget* keyboard = Shown("gbReactionKey");
  ASSERT_NE(keyboard, nullptr);
  QWidget* repeat = Shown("gbRRepeat");
  ASSERT_NE(repeat, nullptr);
  EXPECT_EQ(keyboard->x(), beside);
  EXPECT_EQ(repeat->y(), keyboard->y() + keyboard->height() + 5);
  EXPECT_EQ(repeat->x(), keyboard->x());

  PickReaction(key_row, "KeyHit");
  QWidget* key_mode = Shown("gbActionKey");
  ASSERT_NE(key_mode, nullptr);
  EXPECT_EQ(key_mode->x(), beside);
  EXPECT_EQ(keyboard->y(), key_mode->y() + key_mode->height() + 5) << "under the key mode";
  // The column stays in the room of the largest mode.
  EXPECT_LE(repeat->y() + repeat->height(), editor->Room().height());

  // Key mode "Down" is stored as -1 and shown again as the third item.
  Find<QRadioButton>("rgActionKeyMode2")->click();
  EXPECT_EQ(RuleOf(key_row).action_updown, -1);
  SelectRow(row);
  SelectRow(key_row);
  EXPECT_TRUE(Find<QRadioButton>("rgActionKeyMode2")->isChecked());

  PickReaction(key_row, "CommandLine");
  EXPECT_NE(Shown("gbRCommandLine"), nullptr);
  EXPECT_EQ(Shown("gbReactionKey"), nullptr);
  PickAction(key_row, "AccZ");
  PickReaction(key_row, "MouseUp");
  EXPECT_NE(Shown("rgReactionMouse"), nullptr);
  EXPECT_EQ(Shown("gbRRepeat"), nullptr);
  EXPECT_NE(Shown("gbRAccPress"), nullptr);
}

TEST_F(ModeEditorTest, WheelAmountOfThreeIsStoredAs360AndShownAgain) {
  WriteMode("U", {});
  Start(2);
  ControlPair* row = Rows()[0];
  PickAction(row, "Key2");
  PickReaction(row, "MouseWheel");
  QSlider* bar = Find<QSlider>("tbRMouseWheel");
  bar->setValue(-3);
  EXPECT_EQ(Find<QLabel>("lRMouseWheel")->text(), QStringLiteral("3"));
  EXPECT_EQ(RuleOf(row).r_mouse_move_x, 360);
  PickAction(Rows()[1], "Key4");
  bar->setValue(5);  // the other rule's wheel, not this one
  SelectRow(row);
  EXPECT_EQ(Find<QLabel>("lRMouseWheel")->text(), QStringLiteral("3"));
  EXPECT_EQ(RuleOf(row).r_mouse_move_x, 360);
  EXPECT_EQ(bar->value(), -3);
}

TEST_F(ModeEditorTest, MoveByBarIsCubic) {
  WriteMode("U", {});
  Start(2);
  ControlPair* row = Rows()[0];
  PickAction(row, "Key2");
  PickReaction(row, "MouseMoveBy");
  QSlider* x = Find<QSlider>("rbRMouseMoveX");
  QSlider* y = Find<QSlider>("rbRMouseMoveY");
  EXPECT_EQ(x->minimum(), -1000);
  EXPECT_EQ(x->maximum(), 1000);
  const struct { int position, step; } cases[] = {{1000, 1000}, {10, 0}, {-300, -27}, {500, 125}};
  for (const auto& c : cases) {
    x->setValue(c.position);
    y->setValue(-c.position);
    EXPECT_EQ(RuleOf(row).r_mouse_move_x, c.step) << c.position;
    EXPECT_EQ(RuleOf(row).r_mouse_move_y, -c.step) << c.position;
    EXPECT_EQ(Find<QLabel>("lRMouseMoveX")->text(), QString::number(c.step));
  }
}

TEST_F(ModeEditorTest, SelectingRulesNeverChangesWhatTheyStore) {
  std::vector<Akcja> rules;
  for (int reaction = 0; reaction < kReactionCount; ++reaction) {
    for (int action : {0, 5}) {
      Akcja r = Rule(action, reaction);
      r.reaction_key = 0x2D;
      r.reaction_shift = 6;
      r.acc_min = 300;
      r.acc_max = -200;
      r.acc_speed = 2;
      r.action_updown = 1;
      r.reaction_button = 2;
      r.reaction_follow = reaction % 2;
      r.reaction_tempo = 17;
      r.r_command_line = "xdg-open /tmp";
      r.r_mouse_move_x = reaction == kReactionMouseWheel ? 100 : 999;  // values no bar can show
      r.r_mouse_move_y = reaction == kReactionMouseMoveTo ? 1080 : -2;
      rules.push_back(r);
    }
  }
  Akcja idle = Rule(-1, -1);
  rules.push_back(idle);
  WriteMode("U", rules);
  Start(2);
  std::vector<ControlPair*> rows = Rows();
  ASSERT_EQ(rows.size(), rules.size() + 1);
  for (int pass = 0; pass < 2; ++pass) {
    for (size_t i = 0; i < rules.size(); ++i) {
      SelectRow(rows[i]);
      for (size_t k = 0; k < rules.size(); ++k) {
        ASSERT_EQ(Stored(RuleOf(rows[k])), Stored(rules[k]))
            << "row " << k << " after selecting " << i;
      }
    }
  }
  EXPECT_EQ(Rows().size(), rules.size() + 1);
}

TEST_F(ModeEditorTest, ShowingClampsOnlyValuesOutsideAControlsRange) {
  Akcja to = Rule(4, kReactionMouseMoveTo);
  to.r_mouse_move_x = 5000;
  to.r_mouse_move_y = 20;
  Akcja key = Rule(4, kReactionKeyHit);
  key.reaction_tempo = 0;
  Akcja axis = Rule(1, kReactionMouseWheel);
  axis.acc_min = -3000;
  axis.acc_speed = 40;
  WriteMode("U", {to, key, axis});
  Start(2);
  std::vector<ControlPair*> rows = Rows();
  SelectRow(rows[0]);
  EXPECT_EQ(RuleOf(rows[0]).r_mouse_move_x, 1920);
  EXPECT_EQ(RuleOf(rows[0]).r_mouse_move_y, 20);
  SelectRow(rows[1]);
  EXPECT_EQ(RuleOf(rows[1]).reaction_tempo, 1);
  SelectRow(rows[2]);
  EXPECT_EQ(RuleOf(rows[2]).acc_min, -1000);
  EXPECT_EQ(RuleOf(rows[2]).acc_speed, 10);
  EXPECT_EQ(RuleOf(rows[2]).reaction_follow, 0);
}

TEST_F(ModeEditorTest, PanelControlsStoreIntoTheEditedRule) {
  WriteMode("U", {});
  Start(2);
  ControlPair* row = Rows()[0];
  PickAction(row, "AccX");
  Find<QSlider>("tbMinAcc")->setValue(-250);
  Find<QSlider>("tbMaxAcc")->setValue(400);
  EXPECT_EQ(Find<QLabel>("lRAccRepeat")->text(), QStringLiteral("Repeat = 23 * acc"));
  Find<QSlider>("tbRAccRepeat")->setValue(7);
  EXPECT_EQ(RuleOf(row).acc_min, -250);
  EXPECT_EQ(RuleOf(row).acc_max, 400);
  EXPECT_EQ(Find<QLabel>("lBeginAcc")->text(), QStringLiteral("-250"));
  EXPECT_EQ(RuleOf(row).acc_speed, 7);
  EXPECT_EQ(RuleOf(row).reaction_follow, 1);
  EXPECT_EQ(Find<QLabel>("lRAccRepeat")->text(), QStringLiteral("Repeat tempo= 7 * acc"));

  ControlPair* key = Rows()[1];
  PickAction(key, "Key9");
  PickReaction(key, "KeyDown");
  QSlider* tempo = Find<QSlider>("tbReactionTempo");
  EXPECT_FALSE(tempo->isEnabled());
  Find<QCheckBox>("cbReacionKeyRepeat")->click();
  EXPECT_TRUE(tempo->isEnabled());
  EXPECT_EQ(RuleOf(key).reaction_follow, 1);
  tempo->setValue(12);
  EXPECT_EQ(RuleOf(key).reaction_tempo, 12);
  EXPECT_EQ(Find<QLabel>("lRepeatTemp")->text(), QStringLiteral("12 hit/second"));

  PickReaction(key, "Mouse");
  Find<QRadioButton>("rgReactionMouseKey2")->click();
  EXPECT_EQ(RuleOf(key).reaction_button, 2);

  PickReaction(key, "CommandLine");
  Find<QPlainTextEdit>("mCommandLine")->setPlainText(QStringLiteral("notify-send 'a b'"));
  EXPECT_EQ(RuleOf(key).r_command_line, "notify-send 'a b'");
  Find<QPushButton>("bCmdTest")->click();
  EXPECT_EQ(commands, std::vector<std::string>{"notify-send 'a b'"});
  // What the file cannot keep the rule does not hold either: it runs as it will after a reload.
  Find<QPlainTextEdit>("mCommandLine")->setPlainText(QStringLiteral("a\tb\nc"));
  EXPECT_EQ(RuleOf(key).r_command_line, "a b c");
  Find<QPlainTextEdit>("mCommandLine")->setPlainText(QString(1200, QLatin1Char('x')));
  EXPECT_EQ(RuleOf(key).r_command_line, std::string(kMaxCommandLine, 'x'));
  Find<QPlainTextEdit>("mCommandLine")->setPlainText(QStringLiteral("notify-send 'a b'"));
  // Switching the reaction keeps the other fields.
  PickReaction(key, "KeyHit");
  EXPECT_EQ(RuleOf(key).r_command_line, "notify-send 'a b'");
  EXPECT_EQ(RuleOf(key).reaction_button, 2);
  EXPECT_EQ(RuleOf(key).reaction_tempo, 12);
}

TEST_F(ModeEditorTest, RemovingRows) {
  WriteMode("U", {});
  Start(2);
  // The only row: a fresh empty row takes its place.
  while (Rows().size() > 1) editor->DeleteRuleRow(Rows().back());
  ControlPair* only = Rows()[0];
  only->delete_button->click();
  editor->RemovePendingRow();
  ASSERT_EQ(Rows().size(), 1u);
  EXPECT_EQ(RuleOf(Rows()[0]).action, -1);
  EXPECT_EQ(Actions().size(), 1u);

  // A middle row: the rows below move up by a row's height + 2, its rule leaves the list.
  PickAction(Rows()[0], "Key1");
  PickAction(Rows()[1], "Key2");
  PickAction(Rows()[2], "Key3");
  std::vector<ControlPair*> rows = Rows();
  ASSERT_EQ(rows.size(), 4u);
  const int top1 = rows[1]->action_box->y();
  const int pitch = rows[1]->action_box->height() + 2;
  SelectRow(rows[1]);
  rows[1]->delete_button->click();
  EXPECT_EQ(Rows().size(), 4u) << "removed by the status tick, not in its own click";
  editor->RemovePendingRow();
  ASSERT_EQ(Rows().size(), 3u);
  EXPECT_EQ(rows[2]->action_box->y(), top1);
  EXPECT_EQ(rows[2]->reaction_box->y(), top1);
  EXPECT_EQ(rows[2]->delete_button->y(), top1 + 3);
  EXPECT_EQ(rows[3]->action_box->y(), top1 + pitch);
  EXPECT_EQ(Actions(),
            (std::vector<const Akcja*>{&RuleOf(rows[0]), &RuleOf(rows[2]), &RuleOf(rows[3])}));
  EXPECT_EQ(editor->edited_action(), nullptr);
  // With no rule edited the panels change nothing.
  Find<QSlider>("tbReactionTempo")->setValue(40);
  EXPECT_EQ(RuleOf(rows[0]).reaction_tempo, 3);
  EXPECT_EQ(RuleOf(rows[2]).reaction_tempo, 3);

  // The trailing empty row removed: the last rule gets a new empty row below it.
  rows[3]->delete_button->click();
  editor->RemovePendingRow();
  ASSERT_EQ(Rows().size(), 3u);
  EXPECT_EQ(RuleOf(Rows()[2]).action, -1);
  EXPECT_EQ(editor->edited_action(), &RuleOf(rows[2]));
}

TEST_F(ModeEditorTest, PointToFollowsThePointerUntilTheRightButton) {
  WriteMode("U", {});
  Start(2);
  ControlPair* row = Rows()[0];
  PickAction(row, "Key2");
  PickReaction(row, "MouseMoveTo");
  QSlider* x = Find<QSlider>("rbRMouseMoveX");
  EXPECT_EQ(x->maximum(), 1920);
  EXPECT_EQ(Find<QSlider>("rbRMouseMoveY")->maximum(), 1080);
  QPushButton* point = Find<QPushButton>("bRMouseMouseShow");
  point->click();
  EXPECT_EQ(point->text(), QStringLiteral("Press right"));
  pointer_x = 300, pointer_y = 400;
  editor->TrackPointTo();
  EXPECT_EQ(RuleOf(row).r_mouse_move_x, 300);
  EXPECT_EQ(RuleOf(row).r_mouse_move_y, 400);
  pointer_x = 1234, pointer_y = 567;
  right_button = true;
  editor->TrackPointTo();
  EXPECT_EQ(point->text(), QStringLiteral("Point to"));
  right_button = false;
  pointer_x = 10, pointer_y = 10;
  editor->TrackPointTo();
  EXPECT_EQ(RuleOf(row).r_mouse_move_x, 1234);
  EXPECT_EQ(RuleOf(row).r_mouse_move_y, 567);
}

// --- Key capture.

TEST_F(ModeEditorTest, CapturedKeysGoIntoTheEditedRule) {
  WriteMode("U", {});
  Start(2);
  QLineEdit* box = Find<QLineEdit>("eReactionKey");
  QLabel* code = Find<QLabel>("Label5");
  EXPECT_EQ(box->text(), QStringLiteral("Press here key combination..."));
  // No rule edited: only the box and the code label change.
  QTest::keyClick(box, Qt::Key_F13);
  EXPECT_EQ(box->text(), QStringLiteral(" F13"));
  EXPECT_EQ(code->text(), QStringLiteral("124"));
  EXPECT_EQ(RuleOf(Rows()[0]).reaction_key, 0);

  ControlPair* row = Rows()[0];
  PickAction(row, "Key5");
  PickReaction(row, "KeyHit");
  const struct {
    Qt::Key key;
    Qt::KeyboardModifiers mods;
    const char* text;
    int vk;
    int shift;
  } cases[] = {
      {Qt::Key_F13, Qt::NoModifier, " F13", 124, 0},
      {Qt::Key_Insert, Qt::ControlModifier | Qt::AltModifier, "ALT+ CTRL+ Insert", 45, 6},
      {Qt::Key_C, Qt::ControlModifier, "CTRL+ C", 'C', 4},
      {Qt::Key_Escape, Qt::NoModifier, " Esc", 0x1B, 0},
  };
  for (const auto& c : cases) {
    QTest::keyClick(box, c.key, c.mods);
    EXPECT_EQ(box->text(), QString::fromLatin1(c.text));
    EXPECT_EQ(RuleOf(row).reaction_key, c.vk) << c.text;
    EXPECT_EQ(RuleOf(row).reaction_shift, c.shift) << c.text;
    EXPECT_EQ(code->text(), QString::number(c.vk));
  }
  QTest::keyClick(box, Qt::Key_Super_L);
  EXPECT_EQ(box->text(), QStringLiteral(" Left Windows"));
  EXPECT_EQ(RuleOf(row).reaction_key, 91);

  // Shown again when the rule is selected.
  PickAction(Rows()[1], "Key6");
  PickReaction(Rows()[1], "Key");
  EXPECT_EQ(box->text(), QString::fromStdString(KeyCaptionText(0, 0)));
  SelectRow(row);
  EXPECT_EQ(box->text(), QStringLiteral(" Left Windows"));
  EXPECT_EQ(RuleOf(row).reaction_key, 91);
}

// --- The reaction engine sees the edits at once.

// --- Files that are not the editor's own.

// What a file is, for telling that nothing touched it: a link by its target, a file by its size
// and the hash of its bytes.
std::map<std::string, std::string> Fingerprints(const fs::path& dir) {
  std::map<std::string, std::string> prints;
  for (const fs::directory_entry& e : fs::directory_iterator(dir)) {
    const std::string name = e.path().filename();
    if (e.is_symlink()) {
      prints[name] = "link to " + fs::read_symlink(e.path()).string();
    } else {
      const std::string bytes = ReadTextFile(e.path()).value_or("(unreadable)");
      prints[name] = std::to_string(bytes.size()) + " bytes, hash " +
                     std::to_string(std::hash<std::string>{}(bytes));
    }
  }
  return prints;
}

std::string RulesText(size_t n, size_t count) {
  std::vector<Akcja> rules(n, Rule(4, 5));
  std::vector<const Akcja*> pointers;
  for (const Akcja& r : rules) pointers.push_back(&r);
  const std::string text = ModeFileText(pointers);
  return "count: " + std::to_string(count) + text.substr(text.find(' ', 7));
}

TEST_F(ModeEditorTest, FilesThatAreNoModesOrDoNotReadInFullAreNeverWritten) {
  std::ofstream(dir.File("php.ini")) << "[PHP]\nengine = On\nshort_open_tag = Off\n";
  // A byte-order mark, keys in other cases and a spacing of its own: read in full, and kept as
  // it is while nobody changes it.
  ASSERT_TRUE(WriteTextFile(dir.File("Bom.ini"),
                            "\xEF\xBB\xBF"
                            "Count: 1\naction=7\nReaction=5\nACTION_KEY=53\n"
                            "reaction_key=0\nreaction_button=1\naction_updown=0\n"
                            "reaction_updown=0\nreaction_follow=0\nreaction_tempo=3\n"
                            "acc_min=-1000\nacc_max=1000\nacc_speed=5\nr_mouse_move_x=0\n"
                            "r_mouse_move_y=0\nreaction_shift=0\nr_command_line=\n"));
  fs::create_symlink("/dev/zero", dir.path / "zero.ini");
  ASSERT_TRUE(WriteTextFile(dir.File("binary.ini"), [] {
    std::string bytes(65536, '\0');
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = char(i * 7919 % 251);
    return bytes;
  }()));
  ASSERT_TRUE(WriteTextFile(dir.File("Huge.ini"), RulesText(100000, 100000)));
  ASSERT_TRUE(WriteTextFile(dir.File("Many.ini"), RulesText(1001, 1001)));
  ASSERT_TRUE(WriteTextFile(dir.File("Cut.ini"), RulesText(1, 3)));
  const auto before = Fingerprints(dir.path);
  int writes = 0;
  writer.write_some = [&writes](int fd, const char* data, size_t size) {
    ++writes;
    return ::write(fd, data, size);
  };

  Start(2);
  EXPECT_EQ(ModeTexts(),
            (QStringList{QStringLiteral("Mouse"), QStringLiteral("LFS mouse"),
                         QStringLiteral("Bom"), QStringLiteral("Cut (unreadable)"),
                         QStringLiteral("Huge (too large)"), QStringLiteral("Many (read-only)")}));
  ASSERT_EQ(RuleOf(Rows()[0]).action_key, 53);
  EXPECT_TRUE(Find<QGroupBox>("gbUser")->isEnabled());
  // Each shown and left; the modes that may not be written are changed as well, which their
  // greyed rules do not let a user do.
  for (int item = 3; item <= 5; ++item) {
    ClickMode(item);
    EXPECT_FALSE(Find<QGroupBox>("gbUser")->isEnabled()) << item;
    EXPECT_FALSE(Find<QLineEdit>("eModeName")->isEnabled()) << item;
    PickAction(Rows()[0], "Key1");
    Rename(QStringLiteral("Renamed"));
    ClickMode(2);
  }
  // The kept rules of the read-only mode work: the engine has all of them.
  ClickMode(5);
  EXPECT_EQ(Actions().size(), size_t(kMaxModeRules) + 1);
  ClickMode(0);
  editor->rgModeClick();  // shut-down's run
  editor->DeleteAllRows();
  EXPECT_EQ(Fingerprints(dir.path), before);
  EXPECT_EQ(writes, 0);
  EXPECT_TRUE(errors.empty());
}

TEST_F(ModeEditorTest, AModeIsReadAndWrittenUnderItsOwnFileName) {
  Akcja rule = Rule(7, 5);
  ASSERT_TRUE(SaveModeFile(dir.File("Game.INI"), {&rule}));
  Start(2);
  EXPECT_EQ(ModeTexts(), (QStringList{QStringLiteral("Mouse"), QStringLiteral("LFS mouse"),
                                      QStringLiteral("Game")}));
  ASSERT_EQ(Rows().size(), 2u);
  EXPECT_EQ(RuleOf(Rows()[0]).action, 7);
  PickAction(Rows()[1], "Key2");
  ClickMode(0);
  EXPECT_FALSE(Exists("Game"));
  EXPECT_EQ(LoadModeFile(dir.File("Game.INI")).rules.size(), 2u);
  EXPECT_EQ(FindModeNames(dir.path.string()), std::vector<std::string>{"Game"});
}

TEST_F(ModeEditorTest, StartShowsTheSavedModeOnceAndWritesNothing) {
  const std::string by_hand = "count:1\n" + RulesText(1, 1).substr(RulesText(1, 1).find("action"));
  ASSERT_TRUE(WriteTextFile(dir.File("A.ini"), by_hand));
  int writes = 0;
  writer.write_some = [&writes](int fd, const char* data, size_t size) {
    ++writes;
    return ::write(fd, data, size);
  };
  Start(2);  // the selection, then start-up's second run of the handler
  EXPECT_EQ(session.mode, 2);
  EXPECT_EQ(Rows().size(), 2u);
  ClickMode(0);
  EXPECT_EQ(writes, 0);
  EXPECT_EQ(ReadTextFile(dir.File("A.ini")), by_hand);
}

TEST_F(ModeEditorTest, TheSavedModeIsFoundByItsName) {
  for (const char* name : {"A", "B", "C"}) WriteMode(name, {});
  const struct {
    int index;
    std::string name;
    int selected;
  } cases[] = {
      {2, "C", 4},     // "A" and "B" before it: the name wins over the number
      {4, "Gone", 0},  // a file that is gone or renamed: "Mouse"
      {3, "", 3},      // no name saved: the number
      {1, "LFS mouse", 1},
  };
  for (const auto& c : cases) {
    editor.reset();
    Start();
    editor->SelectSavedMode(c.index, c.name);
    EXPECT_EQ(session.mode, c.selected) << c.name;
  }
}

TEST_F(ModeEditorTest, AFailedSaveIsShownAndTheOldFileStays) {
  WriteMode("A", {Rule(7, 5)});
  const std::string before = *ReadTextFile(dir.File("A.ini"));
  // A full disk half way through the new file.
  writer.write_some = [](int fd, const char* data, size_t size) -> ssize_t {
    if (size < 2000) {
      errno = ENOSPC;
      return -1;
    }
    return ::write(fd, data, 2000);
  };
  Start(2);
  for (int i = 0; i < 10; ++i) PickAction(Rows().back(), "Key3");
  ClickMode(0);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], "Cannot save " + dir.File("A.ini") + ": No space left on device");
  EXPECT_EQ(ReadTextFile(dir.File("A.ini")), before);
  EXPECT_EQ(Fingerprints(dir.path).size(), 1u) << "no temporary file is left";
}

TEST_F(ModeEditorTest, AModeFolderThatCannotBeMadeIsShownAtTheFirstAdd) {
  ASSERT_TRUE(WriteTextFile(dir.File("plain"), "x"));
  const std::string folder = dir.File("plain/modes");
  ModeEditorEnv env{&form, session.actions, mouse_panel, SetMode()};
  env.modes_dir = folder;
  env.show_error = [this](const std::string& text) { errors.push_back(text); };
  editor = std::make_unique<ModeEditor>(std::move(env));
  editor->SetScreenSize(1920, 1080);
  editor->RemovePlaceholder();
  editor->SelectMode(0);
  editor->rgModeClick();
  Find<QPushButton>("bAddMode")->click();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], "Cannot save " + folder + ": Not a directory");
  EXPECT_EQ(ModeTexts().size(), 2) << "a mode without a file is not listed";
}

TEST_F(ModeEditorTest, DeletingAModeAsksFirst) {
  WriteMode("A", {Rule(7, 5)});
  Start(2);
  answer_yes = false;
  ModeDeleteButton(2)->click();
  ASSERT_EQ(questions.size(), 1u);
  EXPECT_EQ(questions[0], "Delete the mode \"A\" and its file?");
  EXPECT_TRUE(Exists("A"));
  EXPECT_EQ(ModeTexts().size(), 3);
  EXPECT_EQ(session.mode, 2);
  answer_yes = true;
  ModeDeleteButton(2)->click();
  EXPECT_FALSE(Exists("A"));
  EXPECT_EQ(ModeTexts().size(), 2);
}

TEST_F(ModeEditorTest, OldModesMoveOnlyWhenTheUserSaysYes) {
  TempDir work;
  WriteMode("Kept", {});
  ASSERT_TRUE(WriteTextFile(work.File("Old.ini"), "count: 0 \r\n"));
  Start();
  for (const bool yes : {false, true}) {
    std::vector<std::string> moved;
    bool answered = false;
    AskToMoveOldModes(
        &form, {work.File("Old.ini")}, dir.path.string(),
        [&](const std::vector<std::string>& names) {
          moved = names;
          answered = true;
          for (const std::string& name : names) editor->AddModeToList(name);
        },
        [this](const std::string& text) { errors.push_back(text); });
    // The question is open and nothing waited for it.
    auto* box = form.findChild<QMessageBox*>(QStringLiteral("oldModesQuestion"));
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isVisible());
    EXPECT_TRUE(fs::exists(work.File("Old.ini")));
    box->button(yes ? QMessageBox::Yes : QMessageBox::No)->click();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(answered, yes);
    EXPECT_EQ(fs::exists(work.File("Old.ini")), !yes);
    if (yes) {
      EXPECT_EQ(moved, std::vector<std::string>{"Old"});
    }
  }
  EXPECT_EQ(ModeTexts().back(), QStringLiteral("Old"));
  EXPECT_TRUE(Exists("Old"));
  EXPECT_TRUE(errors.empty());
}

// --- Help for setting rules.

TEST_F(ModeEditorTest, ANewModeSaysHowRulesAreMade) {
  WriteMode("U", {});
  Start(2);
  QLabel* help = Find<QLabel>("lHelp");
  EXPECT_TRUE(help->text().startsWith(QStringLiteral("A new user mode")));
  EXPECT_TRUE(help->isVisible());
  PickAction(Rows()[0], "Key5");
  EXPECT_TRUE(help->text().isEmpty());
}

TEST_F(ModeEditorTest, TheLiveTiltStandsBesideTheRangeWhileThePhoneStreams) {
  Akcja y = Rule(1, kReactionKey);  // the Y axis
  y.acc_min = 300;
  y.acc_max = -200;
  WriteMode("U", {y, Rule(5, 1)});
  Start(2);
  auto* bar = static_cast<AxisValueBar*>(Find<QWidget>("liveValue"));
  ASSERT_NE(bar, nullptr);
  SelectRow(Rows()[0]);
  const struct {
    bool started, paused;
    XYZ acc;
    bool shown;
    bool in_range;
  } cases[] = {
      {true, false, {900, 150, 0}, true, true},
      {true, false, {0, -450, 0}, true, false},
      {true, true, {0, 0, 0}, false, false},    // paused: no stream
      {false, false, {0, 0, 0}, false, false},  // no phone
  };
  for (const auto& c : cases) {
    editor->ShowLiveSample(c.acc, c.started && !c.paused);
    EXPECT_EQ(bar->isVisible(), c.shown) << c.acc.y;
    if (!c.shown) continue;
    EXPECT_EQ(bar->value(), c.acc.y);
    EXPECT_EQ(bar->InRange(), c.in_range) << c.acc.y;
  }
  // A key rule has no range to show.
  editor->ShowLiveSample({0, 0, 0}, true);
  SelectRow(Rows()[1]);
  editor->UpdateLiveValue();
  EXPECT_FALSE(bar->isVisible());
}

TEST_F(ModeEditorTest, TheEnginePerformsAnEditedRule) {
  WriteMode("U", {});
  Start(2);
  ControlPair* row = Rows()[0];
  PickAction(row, "Key5");
  PickReaction(row, "MousePress");
  Find<QRadioButton>("rgReactionMouseKey1")->click();
  {
    Held keys(session.key_down_queue);
    session.key_down_queue.value.push(53);
  }
  session.reaction_wake.Signal();  // as the stream reader does
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (backend.Events().size() < 2 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(backend.Take(), (std::vector<InputEvent>{ButtonEv(1, true), ButtonEv(1, false)}));

  // Edits go on while the engine runs its passes over the same rules.
  for (int i = 0; i < 200; ++i) {
    Find<QSlider>("tbReactionTempo")->setValue(1 + i % 50);
    PickReaction(row, i % 2 ? "CommandLine" : "MouseWheel");
    PickAction(Rows().back(), "AccX");
    Rows().back()->delete_button->click();
    editor->RemovePendingRow();
  }
  ClickMode(0);
  EXPECT_EQ(ReadMode("U").size(), Rows().size() - 1);
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
