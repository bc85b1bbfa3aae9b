// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/uinput/xkb_letter_keys.h"

#include <gtest/gtest.h>
#include <linux/input-event-codes.h>

#include <fstream>
#include <map>
#include <string>

#include "support/temp_dir.h"

namespace quorvex {

namespace {

struct Env {
  std::map<std::string, std::string> values;
  const char* operator()(const char* name) const {
    const auto it = values.find(name);
    return it == values.end() ? nullptr : it->second.c_str();
  }
};

TEST(UserXkbNames, TheVariablesComeBeforeTheSystemFile) {
  TempDir dir;
  const std::string file = dir.File("keyboard");
  std::ofstream(file) << "# KEYBOARD CONFIGURATION FILE\n"
                         "XKBMODEL=\"pc105\"\n"
                         "XKBLAYOUT=\"de,us\"\n"
                         "XKBVARIANT=\"nodeadkeys,\"\n"
                         "XKBOPTIONS=\"grp:alt_shift_toggle\"\n"
                         "BACKSPACE=\"guess\"\n";
  struct Case {
    Env env;
    XkbNames names;
  };
  const Case cases[] = {
      {{}, {"", "pc105", "de", "nodeadkeys", "grp:alt_shift_toggle"}},
      {{{{"XKB_DEFAULT_LAYOUT", "fr"}}}, {"", "pc105", "fr", "nodeadkeys", "grp:alt_shift_toggle"}},
      {{{{"XKB_DEFAULT_LAYOUT", "ru,us"}, {"XKB_DEFAULT_VARIANT", ""}}},
       {"", "pc105", "ru", "nodeadkeys", "grp:alt_shift_toggle"}},
      {{{{"XKB_DEFAULT_RULES", "evdev"}, {"XKB_DEFAULT_MODEL", "pc104"}}},
       {"evdev", "pc104", "de", "nodeadkeys", "grp:alt_shift_toggle"}},
  };
  for (const Case& c : cases) EXPECT_EQ(UserXkbNames(c.env, file), c.names);
  // Without the file, only the variables count.
  EXPECT_EQ(UserXkbNames(Env{}, dir.File("none")), XkbNames{});
}

TEST(XkbLetterKeys, ReadsTheLettersOfALayout) {
  XkbNames names;
  names.layout = "de";
  const auto de = XkbLetterKeys(names);
  ASSERT_TRUE(de.has_value());
  EXPECT_EQ((*de)['Z' - 'A'], KEY_Y);
  EXPECT_EQ((*de)['Y' - 'A'], KEY_Z);
  names.layout = "ru";
  const auto ru = XkbLetterKeys(names);
  ASSERT_TRUE(ru.has_value());
  EXPECT_EQ(*ru, LetterKeys{});  // no key of the Russian layout types a Latin letter
  names.layout = "no-such-layout";
  EXPECT_FALSE(XkbLetterKeys(names).has_value());
}

}  // namespace

}  // namespace quorvex
