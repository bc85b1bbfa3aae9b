// SPDX-License-Identifier: GPL-3.0-or-later
// The user mode without widgets: what it publishes to the reaction engine, and when and where
// its file is written.
#include <gtest/gtest.h>

#include <filesystem>

#include "modes/mode_search.h"
#include "modes/text_file.h"
#include "modes/user_mode.h"
#include "support/temp_dir.h"

namespace quorvex {

namespace {

namespace fs = std::filesystem;

std::string ModeText(std::vector<int> actions) {
  std::vector<Akcja> rules(actions.size());
  std::vector<const Akcja*> pointers;
  for (size_t i = 0; i < actions.size(); ++i) {
    rules[i].action = int8_t(actions[i]);
    pointers.push_back(&rules[i]);
  }
  return ModeFileText(pointers);
}

class UserModeTest : public ::testing::Test {
 protected:
  std::vector<Akcja*> Published() {
    Held held(actions);
    return actions.value;
  }
  std::vector<Akcja*> Rules() {
    std::vector<Akcja*> rules;
    for (size_t i = 0; i < mode.size(); ++i) rules.push_back(mode.rule_ptr(i));
    return rules;
  }
  // As the editor shows a mode: its rules and the blank one for a new rule.
  void Show(const std::string& name) {
    mode.Load(dir.path.string(), name);
    mode.AddRule();
  }

  TempDir dir;
  ThreadSafeVar<std::vector<Akcja*>> actions;
  UserMode mode{actions};
};

TEST_F(UserModeTest, TheEngineSeesEveryRuleInOrderAndNoneAfterClear) {
  ASSERT_TRUE(WriteTextFile(dir.File("A.ini"), ModeText({3, 4})));
  Show("A");
  ASSERT_EQ(mode.size(), 3u);
  EXPECT_EQ(Published(), Rules());
  Akcja* first = mode.rule_ptr(0);
  mode.DeleteRule(1);
  EXPECT_EQ(Published(), Rules());
  EXPECT_EQ(mode.rule_ptr(0), first) << "rules keep their place";
  mode.Change(0, [](Akcja& r) { r.acc_min = -5; });
  EXPECT_EQ(Published()[0]->acc_min, -5);
  mode.Clear();
  EXPECT_TRUE(Published().empty());
}

TEST_F(UserModeTest, WrittenOnlyWhenChanged) {
  const std::string text = ModeText({3});
  // Not the writer's own spacing: a save would show.
  const std::string by_hand = "count:1\n" + text.substr(text.find("action="));
  ASSERT_TRUE(WriteTextFile(dir.File("A.ini"), by_hand));
  Show("A");
  ASSERT_TRUE(mode.Save());
  EXPECT_EQ(ReadTextFile(dir.File("A.ini")), by_hand);
  mode.Change(0, [](Akcja& r) { r.action = 5; });
  ASSERT_TRUE(mode.Save());
  EXPECT_EQ(ReadTextFile(dir.File("A.ini")), ModeText({5}));
  EXPECT_FALSE(mode.changed());
}

TEST_F(UserModeTest, ModesThatDoNotReadInFullAreNeverWritten) {
  const std::string too_many = [] {
    std::string t = ModeText(std::vector<int>(size_t(kMaxModeRules) + 1, 2));
    return t;
  }();
  const struct {
    const char* name;
    std::string text;
    ModeFileKind kind;
  } cases[] = {
      {"read-only", too_many, ModeFileKind::kReadOnly},
      {"unreadable", "count: 3 \r\naction=1 \r\n", ModeFileKind::kUnreadable},
      {"too large", "count: 1 \r\n" + std::string(kMaxModeFileBytes, ' '), ModeFileKind::kTooLarge},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(WriteTextFile(dir.File("M.ini"), c.text));
    Show("M");
    EXPECT_EQ(mode.kind(), c.kind) << c.name;
    EXPECT_FALSE(mode.writable()) << c.name;
    mode.Change(0, [](Akcja& r) { r.action = 9; });
    mode.Rename("Other");
    ASSERT_TRUE(mode.Save()) << c.name;
    EXPECT_EQ(ReadTextFile(dir.File("M.ini")), c.text) << c.name;
    EXPECT_FALSE(fs::exists(dir.File("Other.ini"))) << c.name;
  }
  // The kept rules of a read-only mode are there for the engine.
  ASSERT_TRUE(WriteTextFile(dir.File("M.ini"), too_many));
  Show("M");
  EXPECT_EQ(Published().size(), size_t(kMaxModeRules) + 1);
  EXPECT_EQ(Published()[0]->action, 2);
}

TEST_F(UserModeTest, ReadAndWrittenUnderItsOwnFileName) {
  ASSERT_TRUE(WriteTextFile(dir.File("Game.INI"), ModeText({3})));
  Show("Game");
  ASSERT_EQ(mode.size(), 2u);
  EXPECT_EQ(mode.rule(0).action, 3);
  mode.Change(0, [](Akcja& r) { r.action = 4; });
  ASSERT_TRUE(mode.Save());
  EXPECT_EQ(ReadTextFile(dir.File("Game.INI")), ModeText({4}));
  EXPECT_FALSE(fs::exists(dir.File("Game.ini")));
  EXPECT_EQ(FindModeNames(dir.path.string()), std::vector<std::string>{"Game"});
}

TEST_F(UserModeTest, RenameMovesTheFileOnlyOnceTheNewOneIsWhole) {
  ASSERT_TRUE(WriteTextFile(dir.File("A.ini"), ModeText({3})));
  Show("A");
  mode.Rename("B");
  EXPECT_TRUE(fs::exists(dir.File("A.ini")));
  ASSERT_TRUE(mode.Save());
  EXPECT_FALSE(fs::exists(dir.File("A.ini")));
  EXPECT_EQ(ReadTextFile(dir.File("B.ini")), ModeText({3}));

  // The new name cannot be written: the old file stays and the error says where and why.
  fs::create_directory(dir.File("C.ini"));
  mode.Rename("C");
  const SaveResult r = mode.Save();
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error->path, dir.File("C.ini"));
  EXPECT_EQ(ReadTextFile(dir.File("B.ini")), ModeText({3}));
}

TEST_F(UserModeTest, DeleteRemovesTheFileItWasReadFrom) {
  ASSERT_TRUE(WriteTextFile(dir.File("A.ini"), ModeText({3})));
  Show("A");
  mode.Rename("Renamed");
  ASSERT_TRUE(mode.Delete());
  EXPECT_FALSE(fs::exists(dir.File("A.ini")));
  EXPECT_FALSE(fs::exists(dir.File("Renamed.ini")));
  EXPECT_FALSE(mode.loaded());
  EXPECT_TRUE(Published().empty());
}

}  // namespace

}  // namespace quorvex
