// SPDX-License-Identifier: GPL-3.0-or-later
#include "devices/phone/phone_script.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorvex {

namespace {

std::vector<std::string> Lines(std::string_view text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find('\n', start)) != std::string_view::npos; start = end + 1) {
    lines.emplace_back(text.substr(start, end - start));
  }
  return lines;
}

size_t Indent(const std::string& line) {
  return line.find_first_not_of('\t');
}

}  // namespace

TEST(PhoneScript, IsRawPython2TextWithTabIndentationEndingInThreeLineFeeds) {
  const std::string_view script = PhoneScript();
  EXPECT_EQ(script.find('\r'), std::string_view::npos);
  EXPECT_TRUE(script.ends_with("\n\n\n"));
  EXPECT_FALSE(script.ends_with("\n\n\n\n"));
  for (const std::string& line : Lines(script)) {
    EXPECT_NE(line.front(), ' ') << line;
    EXPECT_LE(line.size(), 100u) << line;
  }
}

// At the console each statement runs by itself: an empty line ends the open block, and a block
// must be ended by one before the next statement at the top level.
TEST(PhoneScript, EveryBlockIsClosedByAnEmptyLineAndNoBlockIsCutShort) {
  const std::vector<std::string> lines = Lines(PhoneScript());
  bool in_block = false;
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (line.empty()) {
      in_block = false;
      continue;
    }
    if (Indent(line) > 0) {
      EXPECT_TRUE(in_block || (i > 0 && lines[i - 1].ends_with(":"))) << "cut short: " << line;
      in_block = true;
    } else {
      EXPECT_FALSE(in_block && !line.starts_with("else") && !line.starts_with("elif"))
          << "not closed before: " << line;
      in_block = line.ends_with(":");
    }
  }
  EXPECT_FALSE(in_block);
}

TEST(PhoneScript, DefinesWhatTheProgramTypes) {
  const std::string_view script = PhoneScript();
  for (const char* name : {"def start():", "def stop():", "def pause(p=-1):", "pause_key = ",
                           "lock_rot = 1", "rot = 90", "def sensor_event(d):"}) {
    EXPECT_NE(script.find(name), std::string_view::npos) << name;
  }
  EXPECT_EQ(script.find('?'), std::string_view::npos) << "'?' is the reader's pause notice";
}

}  // namespace quorvex
