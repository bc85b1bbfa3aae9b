// SPDX-License-Identifier: GPL-3.0-or-later
// Arbitrary bytes as a mode file: the reader gives exactly `count` rules, never more than the
// cap, and what it read comes back unchanged when written and read again. What the file is taken
// for agrees with what was read: only a mode read in full may be written, and what is written
// of it reads back in full as the same rules.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "modes/mode_file.h"
#include "modes/mode_file_kind.h"

using namespace quorvex;

namespace {
bool SameStored(const Akcja& a, const Akcja& b) {
  std::string command = a.r_command_line;
  for (char& c : command) {
    if (c == '\0') c = ' ';  // the writer stores NUL as a blank
  }
  return a.action == b.action && a.reaction == b.reaction && a.action_key == b.action_key &&
         a.reaction_key == b.reaction_key && a.acc_min == b.acc_min && a.acc_max == b.acc_max &&
         a.acc_speed == b.acc_speed && a.action_updown == b.action_updown &&
         a.reaction_updown == b.reaction_updown && a.reaction_shift == b.reaction_shift &&
         a.reaction_button == b.reaction_button && command == b.r_command_line &&
         a.reaction_follow == b.reaction_follow && a.reaction_tempo == b.reaction_tempo &&
         a.r_mouse_move_x == b.r_mouse_move_x && a.r_mouse_move_y == b.r_mouse_move_y;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const ModeFileContents first = ParseModeFile(text);
  if (first.count < 0 || first.count > kMaxModeRules) std::abort();
  if (first.rules.size() != size_t(first.count)) std::abort();
  std::vector<const Akcja*> rules;
  for (const Akcja& r : first.rules) rules.push_back(&r);
  const std::string written = ModeFileText(rules);
  const ModeFileContents second = ParseModeFile(written);
  if (second.rules.size() != first.rules.size()) std::abort();
  for (size_t i = 0; i < first.rules.size(); ++i) {
    if (!SameStored(first.rules[i], second.rules[i])) std::abort();
  }
  // The writer's own text is always a mode read in full.
  if (!second.whole || !StartsAsModeFile(written)) std::abort();

  const ModeFileRead read = ClassifyModeText(text, size);
  if (!StartsAsModeFile(text.substr(0, kModeFileHeadBytes)) &&
      read.kind != ModeFileKind::kNotAMode) {
    std::abort();
  }
  if (read.kind == ModeFileKind::kWhole && (!first.whole || first.over_cap)) std::abort();
  if (read.kind == ModeFileKind::kReadOnly && (!first.over_cap || first.count != kMaxModeRules)) {
    std::abort();
  }
  if (IsWritable(read.kind) != (read.kind == ModeFileKind::kWhole)) std::abort();
  return 0;
}
