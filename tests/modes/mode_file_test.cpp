// SPDX-License-Identifier: GPL-3.0-or-later
#include "modes/mode_file.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "modes/text_file.h"
#include "support/temp_dir.h"

namespace quorvex {

namespace {

// The sixteen stored fields, for comparing rules.
auto Stored(const Akcja& r) {
  return std::tie(r.action, r.reaction, r.action_key, r.reaction_key, r.acc_min, r.acc_max,
                  r.acc_speed, r.action_updown, r.reaction_updown, r.reaction_shift,
                  r.reaction_button, r.r_command_line, r.reaction_follow, r.reaction_tempo,
                  r.r_mouse_move_x, r.r_mouse_move_y);
}

Akcja Rule(int8_t action, int8_t reaction, int32_t action_key) {
  Akcja r;
  r.action = action;
  r.reaction = reaction;
  r.action_key = action_key;
  return r;
}

std::vector<const Akcja*> Pointers(const std::vector<Akcja>& rules) {
  std::vector<const Akcja*> out;
  for (const Akcja& r : rules) out.push_back(&r);
  return out;
}

// The one-rule example: phone key "Key5" clicks the right mouse button.
const char kKey5RightClick[] =
    "count: 1 \r\n"
    "action=7 \r\n"
    "\treaction=5 \r\n"
    "\taction_key=53 \r\n"
    "\treaction_key=0 \r\n"
    "\treaction_button=1 \r\n"
    "\taction_updown=0 \r\n"
    "\treaction_updown=0 \r\n"
    "\treaction_follow=0 \r\n"
    "\treaction_tempo=3 \r\n"
    "\tacc_min=-1000 \r\n"
    "\tacc_max=1000 \r\n"
    "\tacc_speed=5 \r\n"
    "\tr_mouse_move_x=0 \r\n"
    "\tr_mouse_move_y=0 \r\n"
    "\treaction_shift=0 \r\n"
    "\tr_command_line=\r\n";

TEST(ModeFile, WritesTheFormatByteForByte) {
  TempDir dir;
  Akcja rule = Rule(7, 5, 53);
  rule.reaction_button = 1;
  ASSERT_TRUE(SaveModeFile(dir.File("Clicks.ini"), {&rule}));
  EXPECT_EQ(ReadTextFile(dir.File("Clicks.ini")), std::string(kKey5RightClick));

  const ModeFileContents back = ParseModeFile(kKey5RightClick);
  ASSERT_EQ(back.count, 1);
  EXPECT_EQ(Stored(back.rules[0]), Stored(rule));
}

TEST(ModeFile, NoRulesIsTheCountLineAlone) {
  EXPECT_EQ(ModeFileText({}), "count: 0 \r\n");
  EXPECT_EQ(ParseModeFile("count: 0 \r\n").count, 0);
}

TEST(ModeFile, RoundTripKeepsEveryStoredField) {
  std::vector<Akcja> rules;
  {
    Akcja r = Rule(0, 8, 300);  // axis wheel with reversed bounds
    r.acc_min = 400;
    r.acc_max = -250;
    r.acc_speed = 10;
    r.r_mouse_move_x = -1200;
    rules.push_back(r);
  }
  {
    Akcja r = Rule(3, 1, 49);  // key hit with every modifier, repeating
    r.reaction_key = 0xBA;
    r.reaction_shift = 1 | 2 | 4;
    r.reaction_follow = 1;
    r.reaction_tempo = 255;
    r.action_updown = -1;
    rules.push_back(r);
  }
  {
    Akcja r = Rule(27, 10, 186);  // pointer to a screen point, on key up
    r.action_updown = 1;
    r.r_mouse_move_x = 1919;
    r.r_mouse_move_y = 1079;
    r.reaction_button = 2;
    rules.push_back(r);
  }
  {
    Akcja r = Rule(25, 11, 1);  // command with blanks
    r.r_command_line = "touch /tmp/a b";
    r.reaction_updown = 0;
    r.reaction_tempo = 0;
    rules.push_back(r);
  }
  {
    Akcja r;  // an untouched row saved as a rule
    rules.push_back(r);
  }
  {
    Akcja r = Rule(2, -1, 302);  // extremes of the wide fields
    r.reaction_key = 0xFFFF;
    r.acc_min = INT32_MIN;
    r.acc_max = INT32_MAX;
    r.acc_speed = -7;
    r.r_mouse_move_y = -1000;
    rules.push_back(r);
  }
  TempDir dir;
  ASSERT_TRUE(SaveModeFile(dir.File("m.ini"), Pointers(rules)));
  const ModeFileContents back = LoadModeFile(dir.File("m.ini"));
  ASSERT_EQ(back.count, int32_t(rules.size()));
  ASSERT_EQ(back.rules.size(), rules.size());
  for (size_t i = 0; i < rules.size(); ++i) {
    EXPECT_EQ(Stored(back.rules[i]), Stored(rules[i])) << "rule " << i;
    EXPECT_EQ(back.rules[i].key_held, 0.0);
  }
}

TEST(ModeFile, ModifiersUseTheFileOrder) {
  // In memory SHIFT 1, ALT 2, CTRL 4; in the file CTRL 1, ALT 2, SHIFT 4.
  const struct {
    uint8_t memory;
    const char* file_line;
  } cases[] = {
      {0, "\treaction_shift=0 \r\n"},     {1, "\treaction_shift=4 \r\n"},
      {2, "\treaction_shift=2 \r\n"},     {4, "\treaction_shift=1 \r\n"},
      {1 | 4, "\treaction_shift=5 \r\n"}, {1 | 2 | 4, "\treaction_shift=7 \r\n"},
  };
  for (const auto& c : cases) {
    Akcja r = Rule(3, 1, 49);
    r.reaction_shift = c.memory;
    const std::string text = ModeFileText({&r});
    EXPECT_NE(text.find(c.file_line), std::string::npos) << int(c.memory);
    EXPECT_EQ(ParseModeFile(text).rules.at(0).reaction_shift, c.memory);
  }
}

TEST(ModeFile, CommandLinesAsTheFormatStoresThem) {
  const struct {
    std::string command;
    const char* file_line;
    std::string read_back;
  } cases[] = {
      {"", "\tr_command_line=\r\n", ""},
      {"a  b c", "\tr_command_line=a^^b^c\r\n", "a  b c"},
      {"x^y", "\tr_command_line=x^y\r\n", "x y"},  // a typed "^" comes back as a blank
      {" lead", "\tr_command_line=^lead\r\n", " lead"},
      {"two\r\nlines\tand tab", "\tr_command_line=two^^lines^and^tab\r\n", "two  lines and tab"},
  };
  for (const auto& c : cases) {
    Akcja r = Rule(3, 11, 49);
    r.r_command_line = c.command;
    const std::string text = ModeFileText({&r});
    EXPECT_TRUE(text.ends_with(c.file_line)) << c.command;
    EXPECT_EQ(ParseModeFile(text).rules.at(0).r_command_line, c.read_back) << c.command;
  }
}

TEST(ModeFile, LongCommandsAreCutToWhatTheReaderAccepts) {
  Akcja r = Rule(3, 11, 49);
  r.r_command_line = std::string(kMaxCommandLine + 50, 'x');
  Akcja next = Rule(4, 1, 50);
  const ModeFileContents back = ParseModeFile(ModeFileText({&r, &next}));
  ASSERT_EQ(back.count, 2);
  EXPECT_EQ(back.rules[0].r_command_line, std::string(kMaxCommandLine, 'x'));
  EXPECT_EQ(Stored(back.rules[1]), Stored(next));  // the rule after it still reads

  // A cut never leaves half a character: "é" is two bytes straddling the limit.
  const std::string wide = std::string(kMaxCommandLine - 1, 'x') + "\xC3\xA9";
  EXPECT_EQ(StorableCommandLine(wide), std::string(kMaxCommandLine - 1, 'x'));
  EXPECT_EQ(StorableCommandLine(std::string("a\0b", 3)), "a b");
}

TEST(ModeFile, ReaderIsTolerantOfWhiteSpace) {
  const char* texts[] = {
      // no white space at all where the writer puts some
      "count:1action=7reaction=5action_key=53reaction_key=0reaction_button=1action_updown=0"
      "reaction_updown=0reaction_follow=0reaction_tempo=3acc_min=-1000acc_max=1000acc_speed=5"
      "r_mouse_move_x=0r_mouse_move_y=0reaction_shift=0r_command_line=",
      // line feeds only, and runs of blanks and tabs
      "count:   1\n\n  action= 7\n reaction=\t5 \n\t\taction_key=53\nreaction_key=0\n"
      "reaction_button=1\naction_updown=0\nreaction_updown=0\nreaction_follow=0\n"
      "reaction_tempo=3\nacc_min=-1000\nacc_max=+1000\nacc_speed=5\nr_mouse_move_x=0\n"
      "r_mouse_move_y=0\nreaction_shift=0\n   r_command_line=\n",
  };
  Akcja expected = Rule(7, 5, 53);
  expected.reaction_button = 1;
  for (const char* text : texts) {
    const ModeFileContents back = ParseModeFile(text);
    ASSERT_EQ(back.count, 1) << text;
    EXPECT_EQ(Stored(back.rules[0]), Stored(expected)) << text;
  }
}

TEST(ModeFile, MalformedFilesLoadAsFarAsTheyCanBeRead) {
  const std::string good = std::string(kKey5RightClick).substr(std::string("count: 1 \r\n").size());
  const Akcja defaults;
  const struct {
    const char* name;
    std::string text;
    int32_t count;
    int8_t first_action, first_reaction;
    int32_t first_button;
  } cases[] = {
      {"empty file", "", 0, -1, -1, 0},
      {"no count", good, 0, -1, -1, 0},
      {"count not a number", "count: many \r\n" + good, 0, -1, -1, 0},
      {"count without colon", "count 1 \r\n" + good, 0, -1, -1, 0},
      {"negative count", "count: -3 \r\n" + good, 0, -1, -1, 0},
      {"count of rules that are missing", "count: 3 \r\n" + good, 3, 7, 5, 1},
      {"stops at a bad value", "count: 2 \r\naction=7 \r\n\treaction=five \r\n", 2, 7, -1, 0},
      {"stops at a misspelt key", "count: 1 \r\naction=7 \r\n\treactoin=5 \r\n", 1, 7, -1, 0},
      {"value beyond its field", "count: 1 \r\naction=200 \r\n\treaction=5 \r\n", 1, -1, -1, 0},
      {"number beyond 32 bits", "count: 1 \r\naction=99999999999 \r\n", 1, -1, -1, 0},
      {"sign without digits", "count: 1 \r\naction=- \r\n", 1, -1, -1, 0},
      {"file cut in the last line", "count: 1 \r\n" + good.substr(0, good.size() - 20), 1, 7, 5, 1},
  };
  for (const auto& c : cases) {
    const ModeFileContents back = ParseModeFile(c.text);
    ASSERT_EQ(back.count, c.count) << c.name;
    ASSERT_EQ(back.rules.size(), size_t(c.count)) << c.name;
    if (c.count == 0) continue;
    EXPECT_EQ(back.rules[0].action, c.first_action) << c.name;
    EXPECT_EQ(back.rules[0].reaction, c.first_reaction) << c.name;
    EXPECT_EQ(back.rules[0].reaction_button, c.first_button) << c.name;
    for (size_t i = 1; i < back.rules.size(); ++i) {
      EXPECT_EQ(Stored(back.rules[i]), Stored(defaults)) << c.name << " rule " << i;
    }
  }
}

TEST(ModeFile, AnAbsurdCountIsCapped) {
  EXPECT_EQ(ParseModeFile("count: 2147483647 ").count, kMaxModeRules);
  EXPECT_EQ(ParseModeFile("count: 2147483647 ").rules.size(), size_t(kMaxModeRules));
  EXPECT_EQ(ParseModeFile("count: 99999999999 ").count, 0);  // not a 32-bit number at all
}

TEST(ModeFile, MissingFilesAndFoldersFailQuietly) {
  TempDir dir;
  const ModeFileContents missing = LoadModeFile(dir.File("none.ini"));
  EXPECT_EQ(missing.count, 0);
  EXPECT_TRUE(missing.rules.empty());
  EXPECT_EQ(LoadModeFile(dir.path.string()).count, 0);  // a folder is no mode file

  Akcja r;
  EXPECT_FALSE(SaveModeFile(dir.File("no/such/folder.ini"), {&r}));
  EXPECT_FALSE(SaveModeFile(dir.path.string(), {&r}));
}

}  // namespace

}  // namespace quorvex
