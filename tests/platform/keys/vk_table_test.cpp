// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/keys/vk_table.h"

#include <X11/keysym.h>
#include <gtest/gtest.h>
#include <linux/input-event-codes.h>

#include <map>
#include <set>

namespace quorvex {

namespace {

TEST(VkTable, EveryLetterDigitAndFunctionKeyIsMappedOnBothSides) {
  std::vector<int> vks;
  for (int vk = 'A'; vk <= 'Z'; ++vk) vks.push_back(vk);
  for (int vk = '0'; vk <= '9'; ++vk) vks.push_back(vk);
  for (int vk = 0x70; vk <= 0x87; ++vk) vks.push_back(vk);  // F1..F24
  for (int vk = 0x60; vk <= 0x6F; ++vk) vks.push_back(vk);  // the keypad
  for (int vk = 0x21; vk <= 0x28; ++vk) vks.push_back(vk);  // navigation
  for (int vk = 0xA0; vk <= 0xA5; ++vk) vks.push_back(vk);  // left and right modifiers
  for (int vk : {0x10, 0x11, 0x12, 0x08, 0x09, 0x0D, 0x1B, 0x20, 0x2D, 0x2E, 0x14, 0x90, 0x91,
                 0x13, 0x2C, 0x5B, 0x5C, 0x5D, 0xBA, 0xBB, 0xBC, 0xBD, 0xBE, 0xBF, 0xC0, 0xDB,
                 0xDC, 0xDD, 0xDE, 0xE2, 0xA6, 0xA7, 0xAD, 0xAE, 0xAF, 0xB0, 0xB1, 0xB2, 0xB3}) {
    vks.push_back(vk);
  }
  for (int vk : vks) {
    EXPECT_NE(VkToKeysym(vk), 0u) << "vk " << vk;
    EXPECT_NE(VkToLinuxKey(vk), 0u) << "vk " << vk;
  }
}

TEST(VkTable, SpotChecksOfTheUsLayout) {
  struct Case {
    uint8_t vk;
    uint32_t keysym;
    uint16_t linux_key;
  };
  const Case cases[] = {
      {'A', XK_a, KEY_A},
      {'Q', XK_q, KEY_Q},
      {'0', XK_0, KEY_0},
      {'1', XK_1, KEY_1},
      {0x7A, XK_F11, KEY_F11},
      {0x7C, XK_F13, KEY_F13},
      {0x60, XK_KP_0, KEY_KP0},
      {0x67, XK_KP_7, KEY_KP7},
      {0x6E, XK_KP_Decimal, KEY_KPDOT},
      {0xBA, XK_semicolon, KEY_SEMICOLON},
      {0xBB, XK_equal, KEY_EQUAL},
      {0xC0, XK_grave, KEY_GRAVE},
      {0xDE, XK_apostrophe, KEY_APOSTROPHE},
      {0x12, XK_Alt_L, KEY_LEFTALT},
      {0xA5, XK_Alt_R, KEY_RIGHTALT},
      {0x2C, XK_Print, KEY_SYSRQ},
      {0x5D, XK_Menu, KEY_COMPOSE},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(VkToKeysym(c.vk), c.keysym) << "vk " << int(c.vk);
    EXPECT_EQ(VkToLinuxKey(c.vk), c.linux_key) << "vk " << int(c.vk);
  }
}

TEST(VkTable, CodesWithoutAKeyAreUnmapped) {
  for (int vk : {0x00, 0x01, 0x02, 0x04, 0x07, 0x0A, 0x3A, 0x40, 0x5E, 0x88, 0xFF}) {
    EXPECT_EQ(VkToKeysym(vk), 0u) << "vk " << vk;
    EXPECT_EQ(VkToLinuxKey(vk), 0u) << "vk " << vk;
  }
}

// Two virtual keys on one key would be a slip of the table, except where Windows itself names
// one key twice.
TEST(VkTable, NoTwoKeysShareACodeExceptKnownAliases) {
  const std::set<std::pair<int, int>> aliases = {
      {0x10, 0xA0}, {0x11, 0xA2}, {0x12, 0xA4},  // generic and left modifiers
      {0x0C, 0x65},                              // CLEAR is keypad 5 without Num Lock
      {0x2A, 0x2C},                              // PRINT and SNAPSHOT share X's Print
  };
  std::map<uint32_t, int> by_keysym;
  std::map<uint16_t, int> by_linux_key;
  int previous = -1;
  for (const VkMapping& m : VkMappings()) {
    EXPECT_GT(m.vk, previous) << "table out of order at vk " << int(m.vk);
    previous = m.vk;
    if (m.keysym) {
      auto [it, fresh] = by_keysym.emplace(m.keysym, m.vk);
      if (!fresh) {
        EXPECT_TRUE(aliases.count({it->second, m.vk})) << "keysym of vk " << int(m.vk);
      }
    }
    if (m.linux_key) {
      auto [it, fresh] = by_linux_key.emplace(m.linux_key, m.vk);
      if (!fresh) {
        EXPECT_TRUE(aliases.count({it->second, m.vk})) << "key of vk " << int(m.vk);
      }
    }
  }
}

// A key's place on a US keyboard read back: each Linux key of the table gives a virtual key that
// maps to it again; the keys shared by two codes take the one a keyboard reports.
TEST(VkTable, LinuxKeysReadBackToTheirPlace) {
  for (const VkMapping& m : VkMappings()) {
    if (m.linux_key == 0) continue;
    EXPECT_EQ(VkToLinuxKey(static_cast<uint8_t>(VkOfLinuxKey(m.linux_key))), m.linux_key)
        << "linux key " << m.linux_key;
  }
  const std::pair<uint16_t, uint16_t> shared[] = {
      {KEY_KP5, 0x65},        {KEY_LEFTSHIFT, 0x10}, {KEY_LEFTCTRL, 0x11},  {KEY_LEFTALT, 0x12},
      {KEY_RIGHTSHIFT, 0xA1}, {KEY_Y, 'Y'},          {KEY_RIGHTBRACE, 0xDD}};
  for (auto [linux_key, vk] : shared) EXPECT_EQ(VkOfLinuxKey(linux_key), vk) << linux_key;
  EXPECT_EQ(VkOfLinuxKey(0), 0);
  EXPECT_EQ(VkOfLinuxKey(BTN_LEFT), 0);
}

}  // namespace

}  // namespace quorvex
