// SPDX-License-Identifier: GPL-3.0-or-later
#include "modes/key_names.h"

#include <gtest/gtest.h>

#include <string>

namespace quorvex {

namespace {

struct CaptionCase {
  uint16_t code;
  uint8_t mods;
  const char* text;
};

// Keys show by the names on their keycaps; the Windows names stay for the keys without one.
TEST(KeyCaptionText, NamesTheCombination) {
  const CaptionCase cases[] = {
      {'A', 0, " A"},
      {'C', kModCtrl, "CTRL+ C"},
      {0x73, kModShift | kModAlt, "SHIFT+ALT+  F4"},
      {0x1B, 0, " Esc"},
      {0x10, kModShift, "SHIFT+ Shift"},
      {0x7C, 0, " F13"},
      {0x2D, kModCtrl | kModAlt, "ALT+ CTRL+ Insert"},
      {0x15, 0, " Hangul"},
      {0x19, 0, " Hanja"},
      {0x5B, 0, " Left Windows"},
      {0x87, 0, " F24"},
      {0xFE, kModShift | kModAlt | kModCtrl, "SHIFT+ALT+ CTRL+ OEM_CLEAR"},
      // Codes without a name show as the character of their low seven bits.
      {'7', 0, " 7"},
      {0xBA, 0, " :"},
      {0xDB, 0, " ["},
      {0x16, 0, " \x16"},
  };
  for (const CaptionCase& c : cases) {
    EXPECT_EQ(KeyCaptionText(c.code, c.mods), c.text)
        << "code " << c.code << " mods " << int(c.mods);
  }
}

TEST(KeyName, TheTableNamesExactlyNinetyNineCodes) {
  int named = 0;
  for (uint32_t code = 0; code <= 0xFFFF; ++code) named += KeyName(uint16_t(code)).empty() ? 0 : 1;
  EXPECT_EQ(named, 99);
  for (uint16_t code : {0x00, 0x05, 0x0A, 0x16, 0x1A, 0x30, 0x41, 0x5A, 0x5E, 0x88, 0x92, 0xA6,
                        0xE4, 0xFF, 0x170}) {
    EXPECT_TRUE(KeyName(code).empty()) << code;
  }
  EXPECT_EQ(KeyName(0x01), "LBUTTON");
  EXPECT_EQ(KeyName(0x5D), "APPS");
  EXPECT_EQ(KeyName(0x6F), "DIVIDE");
  EXPECT_EQ(KeyName(0xA5), "RMENU");
  EXPECT_EQ(KeyName(0xE5), "PROCESSKEY");
}

// The names a person knows, for the pause key's caption; the table above stays as it is for
// the rule editor.
TEST(FriendlyKeyName, NamesKeysAsKeyboardsPrintThem) {
  const std::pair<uint16_t, const char*> named[] = {
      {0x03, "Break"},        {0x08, "Backspace"},    {0x0D, "Enter"},   {0x13, "Pause"},
      {0x14, "Caps Lock"},    {0x1B, "Esc"},          {0x21, "Page Up"}, {0x22, "Page Down"},
      {0x2C, "Print Screen"}, {0x5B, "Left Windows"}, {0x5D, "Menu"},    {0x60, "Num 0"},
      {0x6F, "Num /"},        {0x70, "F1"},           {0x87, "F24"},     {0x90, "Num Lock"},
      {0x91, "Scroll Lock"},  {0xA5, "Right Alt"},    {0xAD, "Mute"},    {0xB7, "Calculator"},
  };
  for (const auto& [code, name] : named) EXPECT_EQ(FriendlyKeyName(code), name) << code;
  for (uint16_t code : {0x00, 0x30, 0x39, 0x41, 0x5A, 0xBA, 0xDE, 0xE2, 0xFE, 0x170}) {
    EXPECT_TRUE(FriendlyKeyName(code).empty()) << code;
  }
  EXPECT_EQ(KeyName(0x21), "PRIOR");
}

}  // namespace

}  // namespace quorvex
