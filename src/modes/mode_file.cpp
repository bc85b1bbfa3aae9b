// SPDX-License-Identifier: GPL-3.0-or-later
#include "modes/mode_file.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <optional>

#include "modes/mode_file_kind.h"

namespace quorvex {

namespace {

// Modifier bits in memory against the sums of the file.
constexpr uint8_t kMemShift = 1, kMemAlt = 2, kMemCtrl = 4;
constexpr int kFileCtrl = 1, kFileAlt = 2, kFileShift = 4;

int ShiftToFile(uint8_t mods) {
  return (mods & kMemCtrl ? kFileCtrl : 0) | (mods & kMemAlt ? kFileAlt : 0) |
         (mods & kMemShift ? kFileShift : 0);
}

uint8_t ShiftFromFile(int32_t sum) {
  return static_cast<uint8_t>((sum & kFileCtrl ? kMemCtrl : 0) | (sum & kFileAlt ? kMemAlt : 0) |
                              (sum & kFileShift ? kMemShift : 0));
}

char Lower(char c) {
  return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// Reads the format the way a scanf pattern would: literal texts exactly, any run of white space
// (or none) where the pattern has a blank, numbers after optional white space.
struct Cursor {
  std::string_view text;
  size_t at = 0;

  void SkipBlanks() {
    while (at < text.size() && IsBlank(text[at])) ++at;
  }
  // Keys match in any letter case, as editors and other platforms may write them.
  bool Literal(std::string_view lit) {
    SkipBlanks();
    if (text.size() - at < lit.size()) return false;
    for (size_t i = 0; i < lit.size(); ++i) {
      if (Lower(text[at + i]) != Lower(lit[i])) return false;
    }
    at += lit.size();
    return true;
  }
  std::optional<int64_t> Number() {
    SkipBlanks();
    size_t p = at;
    if (p < text.size() && text[p] == '+') {
      if (++p < text.size() && text[p] == '-') return std::nullopt;
    }
    int64_t v = 0;
    const auto [end, ec] = std::from_chars(text.data() + p, text.data() + text.size(), v);
    if (ec != std::errc() || v < std::numeric_limits<int32_t>::min() ||
        v > std::numeric_limits<int32_t>::max()) {
      return std::nullopt;
    }
    at = static_cast<size_t>(end - text.data());
    return v;
  }
  // The non-blank run that follows at once, at most kMaxCommandLine bytes.
  std::string_view Word() {
    const size_t start = at;
    while (at < text.size() && at - start < kMaxCommandLine && !IsBlank(text[at])) ++at;
    return text.substr(start, at - start);
  }
};

// `key` then a number within the field's range into `field`; false (field untouched) otherwise.
template <typename T>
bool ReadField(Cursor& c, std::string_view key, T& field) {
  if (!c.Literal(key)) return false;
  const auto v = c.Number();
  if (!v || *v < std::numeric_limits<T>::min() || *v > std::numeric_limits<T>::max()) {
    return false;
  }
  field = static_cast<T>(*v);
  return true;
}

// The sixteen stored fields in file order; stops at the first that cannot be read.
bool ReadRule(Cursor& c, Akcja& r) {
  int32_t shift = 0;
  if (!(ReadField(c, "action=", r.action) && ReadField(c, "reaction=", r.reaction) &&
        ReadField(c, "action_key=", r.action_key) &&
        ReadField(c, "reaction_key=", r.reaction_key) &&
        ReadField(c, "reaction_button=", r.reaction_button) &&
        ReadField(c, "action_updown=", r.action_updown) &&
        ReadField(c, "reaction_updown=", r.reaction_updown) &&
        ReadField(c, "reaction_follow=", r.reaction_follow) &&
        ReadField(c, "reaction_tempo=", r.reaction_tempo) && ReadField(c, "acc_min=", r.acc_min) &&
        ReadField(c, "acc_max=", r.acc_max) && ReadField(c, "acc_speed=", r.acc_speed) &&
        ReadField(c, "r_mouse_move_x=", r.r_mouse_move_x) &&
        ReadField(c, "r_mouse_move_y=", r.r_mouse_move_y) &&
        ReadField(c, "reaction_shift=", shift))) {
    return false;
  }
  r.reaction_shift = ShiftFromFile(shift);
  if (!c.Literal("r_command_line=")) return false;
  std::string command(c.Word());
  std::replace(command.begin(), command.end(), '^', ' ');
  r.r_command_line = std::move(command);
  return true;
}

}  // namespace

std::string StorableCommandLine(std::string_view command) {
  std::string s(command.substr(0, kMaxCommandLine));
  // Back off to the start of a UTF-8 character if the cut fell inside one.
  if (command.size() > kMaxCommandLine) {
    size_t end = s.size();
    while (end > 0 && (static_cast<unsigned char>(command[end]) & 0xC0) == 0x80) --end;
    s.resize(end);
  }
  for (char& ch : s) {
    if (IsBlank(ch) || ch == '\0') ch = ' ';
  }
  return s;
}

std::string ModeFileText(const std::vector<const Akcja*>& rules) {
  std::string out = "count: " + std::to_string(rules.size()) + " \r\n";
  auto line = [&out](const char* key, int64_t value) {
    out += key;
    out += std::to_string(value);
    out += " \r\n";
  };
  for (const Akcja* r : rules) {
    line("action=", r->action);
    line("\treaction=", r->reaction);
    line("\taction_key=", r->action_key);
    line("\treaction_key=", r->reaction_key);
    line("\treaction_button=", r->reaction_button);
    line("\taction_updown=", r->action_updown);
    line("\treaction_updown=", r->reaction_updown);
    line("\treaction_follow=", r->reaction_follow);
    line("\treaction_tempo=", r->reaction_tempo);
    line("\tacc_min=", r->acc_min);
    line("\tacc_max=", r->acc_max);
    line("\tacc_speed=", r->acc_speed);
    line("\tr_mouse_move_x=", r->r_mouse_move_x);
    line("\tr_mouse_move_y=", r->r_mouse_move_y);
    line("\treaction_shift=", ShiftToFile(r->reaction_shift));
    std::string command = StorableCommandLine(r->r_command_line);
    std::replace(command.begin(), command.end(), ' ', '^');
    out += "\tr_command_line=" + command + "\r\n";
  }
  return out;
}

std::string_view WithoutByteOrderMark(std::string_view text) {
  if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
  return text;
}

bool StartsAsModeFile(std::string_view text) {
  Cursor c{WithoutByteOrderMark(text)};
  return c.Literal("count:");
}

ModeFileContents ParseModeFile(std::string_view text) {
  ModeFileContents contents;
  Cursor c{WithoutByteOrderMark(text)};
  int32_t count = 0;
  if (!c.Literal("count:") || !ReadField(c, "", count)) return contents;
  contents.over_cap = count > kMaxModeRules;
  contents.count = std::clamp(count, 0, kMaxModeRules);
  contents.rules.resize(static_cast<size_t>(contents.count));
  size_t read = 0;
  while (read < contents.rules.size() && ReadRule(c, contents.rules[read])) ++read;
  c.SkipBlanks();
  // A mode past the cap has more text after the rules kept; any other has only blanks left.
  contents.whole =
      count >= 0 && read == contents.rules.size() && (contents.over_cap || c.at == c.text.size());
  return contents;
}

SaveResult SaveModeFile(const std::string& path, const std::vector<const Akcja*>& rules,
                        const FileWriter& writer) {
  return SaveFileAtomically(path, ModeFileText(rules), writer);
}

ModeFileContents LoadModeFile(const std::string& path) {
  return ReadModeFile(path).contents;
}

}  // namespace quorvex
