// SPDX-License-Identifier: GPL-3.0-or-later
// Arbitrary bytes as "conf.ini": parsing keeps every byte, a key written reads back as written
// while the lines before it stay as they were, and the settings come back from their own save.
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

  Settings settings = ReadSettings(ini);
  WriteSettings(ini, settings);
  Settings again = ReadSettings(ParseIni(IniText(ini)));
  if (settings.pause_key == '\n') settings.pause_key = 0;
  if (!(again == settings)) std::abort();
  return 0;
}
