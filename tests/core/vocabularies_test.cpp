// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/vocabularies.h"

#include <gtest/gtest.h>

#include "core/akcja.h"

namespace quorvex {

namespace {

TEST(Vocabularies, ActionsAndTheirCodes) {
  EXPECT_EQ(action_names.size(), 28u);
  EXPECT_EQ(reaction_names.size(), 12u);
  const struct {
    std::string_view name;
    int32_t code;
  } cases[] = {{"AccX", 300},       {"AccY", 301},      {"AccZ", 302},    {"Key1", 49},
               {"Key0", 48},        {"KeyStart", 42},   {"KeyHash", 127}, {"KeySelect", 167},
               {"KeyBackspace", 1}, {"KeyGallery", 186}};
  for (const auto& c : cases) {
    int index = -1;
    for (int i = 0; i < kActionCount; ++i) {
      if (action_names[size_t(i)] == c.name) index = i;
    }
    ASSERT_GE(index, 0) << c.name;
    EXPECT_EQ(ActionCode(index), c.code) << c.name;
  }
  EXPECT_EQ(ActionCode(-1), 0);
  EXPECT_EQ(ActionCode(kActionCount), 0);
  EXPECT_EQ(reaction_names[kReactionCommandLine], "CommandLine");
  EXPECT_EQ(reaction_names[kReactionMouseWheel], "MouseWheel");
}

TEST(Vocabularies, KeyModesMapBothWays) {
  const struct {
    int item;
    int8_t updown;
  } cases[] = {{0, 0}, {1, 1}, {2, -1}};
  for (const auto& c : cases) {
    EXPECT_EQ(KeyModeItemToUpdown(c.item), c.updown);
    EXPECT_EQ(KeyModeUpdownToItem(c.updown), c.item);
  }
  EXPECT_EQ(key_mode_names[2], "Down");
  EXPECT_EQ(mouse_button_names[1], "Right");
}

TEST(Vocabularies, ANewRuleIsIgnoredUntilChosen) {
  const Akcja r;
  EXPECT_EQ(r.action, -1);
  EXPECT_EQ(r.reaction, -1);
  EXPECT_EQ(r.acc_min, -1000);
  EXPECT_EQ(r.acc_max, 1000);
  EXPECT_EQ(r.acc_speed, 5);
  EXPECT_EQ(r.reaction_tempo, 3);
  EXPECT_TRUE(r.r_command_line.empty());
}

}  // namespace

}  // namespace quorvex
