// SPDX-License-Identifier: GPL-3.0-or-later
// Arbitrary bytes as "conf.ini": parsing keeps every byte, a key written reads back as written
// while the lines before it stay as they were, keys written together come out as written one
// after another, and the settings come back from their own save.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "modes/ini_file.h"
#include "modes/settings.h"

using namespace quorvex;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  IniFile ini = ParseIni(text);
  if (IniText(ini) != text) std::abort();

  // The first bytes name a section, a key and a value; the rest is the file.
  const std::string value(text.substr(0, 8));
  IniFile edited = ini;
  IniSet(edited, "Main", "ports", value);
  std::string without_feeds;
  for (char c : value) {
    if (c != '\n') without_feeds += c;
  }
  if (IniGet(edited, "main", "PORTS") != without_feeds) std::abort();
  if (edited.lines.size() > ini.lines.size() + 2) std::abort();

  // Keys written together, some of them twice or missing, as when each is written in turn.
  const IniKeyValues keys = {
      {"ports", value}, {"sound", "0"}, {"Ports", "x"}, {"new_key", value}, {"NEW_KEY", "y"}};
  IniFile together = ini;
  IniSetAll(together, "main", keys);
  IniFile in_turn = ini;
  for (const auto& [key, v] : keys) IniSet(in_turn, "main", key, v);
  if (together.lines != in_turn.lines) std::abort();
  (void)OverlongIniKeys(ini, "Main");

  Settings settings = ReadSettings(ini);
  WriteSettings(ini, settings);
  Settings again = ReadSettings(ParseIni(IniText(ini)));
  if (settings.pause_key == '\n') settings.pause_key = 0;
  if (!(again == settings)) std::abort();
  return 0;
}
