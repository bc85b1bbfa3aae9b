// Arbitrary bytes as a mode file: the reader gives exactly `count` rules, never more than the
// cap, and what it read comes back unchanged when written and read again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "modes/mode_file.h"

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
  const ModeFileContents second = ParseModeFile(ModeFileText(rules));
  if (second.rules.size() != first.rules.size()) std::abort();
  for (size_t i = 0; i < first.rules.size(); ++i) {
    if (!SameStored(first.rules[i], second.rules[i])) std::abort();
  }
  return 0;
}
