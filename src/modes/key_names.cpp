// SPDX-License-Identifier: GPL-3.0-or-later
#include "modes/key_names.h"

#include <algorithm>
#include <array>
#include <span>

namespace quorvex {

namespace {

struct NamedKey {
  uint16_t code;
  std::string_view name;
};

// Sorted by code, so a lookup is a binary search.
constexpr std::array<NamedKey, 99> kKeyNames{{
    {0x01, "LBUTTON"}, {0x02, "RBUTTON"},    {0x03, "CANCEL"},    {0x04, "MBUTTON"},
    {0x08, "BACK"},    {0x09, "TAB"},        {0x0C, "CLEAR"},     {0x0D, "RETURN"},
    {0x10, "SHIFT"},   {0x11, "CONTROL"},    {0x12, "MENU"},      {0x13, "PAUSE"},
    {0x14, "CAPITAL"}, {0x15, "HANGUL"},     {0x17, "JUNJA"},     {0x18, "FINAL"},
    {0x19, "KANJI"},   {0x1B, "ESCAPE"},     {0x1C, "CONVERT"},   {0x1D, "NONCONVERT"},
    {0x1E, "ACCEPT"},  {0x1F, "MODECHANGE"}, {0x20, "SPACE"},     {0x21, "PRIOR"},
    {0x22, "NEXT"},    {0x23, "END"},        {0x24, "HOME"},      {0x25, "LEFT"},
    {0x26, "UP"},      {0x27, "RIGHT"},      {0x28, "DOWN"},      {0x29, "SELECT"},
    {0x2A, "PRINT"},   {0x2B, "EXECUTE"},    {0x2C, "SNAPSHOT"},  {0x2D, "INSERT"},
    {0x2E, "DELETE"},  {0x2F, "HELP"},       {0x5B, "LWIN"},      {0x5C, "RWIN"},
    {0x5D, "APPS"},    {0x60, "NUMPAD0"},    {0x61, "NUMPAD1"},   {0x62, "NUMPAD2"},
    {0x63, "NUMPAD3"}, {0x64, "NUMPAD4"},    {0x65, "NUMPAD5"},   {0x66, "NUMPAD6"},
    {0x67, "NUMPAD7"}, {0x68, "NUMPAD8"},    {0x69, "NUMPAD9"},   {0x6A, "MULTIPLY"},
    {0x6B, "ADD"},     {0x6C, "SEPARATOR"},  {0x6D, "SUBTRACT"},  {0x6E, "DECIMAL"},
    {0x6F, "DIVIDE"},  {0x70, "F1"},         {0x71, "F2"},        {0x72, "F3"},
    {0x73, "F4"},      {0x74, "F5"},         {0x75, "F6"},        {0x76, "F7"},
    {0x77, "F8"},      {0x78, "F9"},         {0x79, "F10"},       {0x7A, "F11"},
    {0x7B, "F12"},     {0x7C, "F13"},        {0x7D, "F14"},       {0x7E, "F15"},
    {0x7F, "F16"},     {0x80, "F17"},        {0x81, "F18"},       {0x82, "F19"},
    {0x83, "F20"},     {0x84, "F21"},        {0x85, "F22"},       {0x86, "F23"},
    {0x87, "F24"},     {0x90, "NUMLOCK"},    {0x91, "SCROLL"},    {0xA0, "LSHIFT"},
    {0xA1, "RSHIFT"},  {0xA2, "LCONTROL"},   {0xA3, "RCONTROL"},  {0xA4, "LMENU"},
    {0xA5, "RMENU"},   {0xE5, "PROCESSKEY"}, {0xF6, "ATTN"},      {0xF7, "CRSEL"},
    {0xF8, "EXSEL"},   {0xF9, "EREOF"},      {0xFA, "PLAY"},      {0xFB, "ZOOM"},
    {0xFC, "NONAME"},  {0xFD, "PA1"},        {0xFE, "OEM_CLEAR"},
}};

// Sorted by code.
constexpr NamedKey kFriendlyNames[] = {
    {0x03, "Break"},
    {0x08, "Backspace"},
    {0x09, "Tab"},
    {0x0C, "Clear"},
    {0x0D, "Enter"},
    {0x10, "Shift"},
    {0x11, "Ctrl"},
    {0x12, "Alt"},
    {0x13, "Pause"},
    {0x14, "Caps Lock"},
    {0x15, "Hangul"},
    {0x19, "Hanja"},
    {0x1B, "Esc"},
    {0x1C, "Henkan"},
    {0x1D, "Muhenkan"},
    {0x20, "Space"},
    {0x21, "Page Up"},
    {0x22, "Page Down"},
    {0x23, "End"},
    {0x24, "Home"},
    {0x25, "Left"},
    {0x26, "Up"},
    {0x27, "Right"},
    {0x28, "Down"},
    {0x29, "Select"},
    {0x2A, "Print"},
    {0x2B, "Execute"},
    {0x2C, "Print Screen"},
    {0x2D, "Insert"},
    {0x2E, "Delete"},
    {0x2F, "Help"},
    {0x5B, "Left Windows"},
    {0x5C, "Right Windows"},
    {0x5D, "Menu"},
    {0x5F, "Sleep"},
    {0x60, "Num 0"},
    {0x61, "Num 1"},
    {0x62, "Num 2"},
    {0x63, "Num 3"},
    {0x64, "Num 4"},
    {0x65, "Num 5"},
    {0x66, "Num 6"},
    {0x67, "Num 7"},
    {0x68, "Num 8"},
    {0x69, "Num 9"},
    {0x6A, "Num *"},
    {0x6B, "Num +"},
    {0x6C, "Num ,"},
    {0x6D, "Num -"},
    {0x6E, "Num ."},
    {0x6F, "Num /"},
    {0x70, "F1"},
    {0x71, "F2"},
    {0x72, "F3"},
    {0x73, "F4"},
    {0x74, "F5"},
    {0x75, "F6"},
    {0x76, "F7"},
    {0x77, "F8"},
    {0x78, "F9"},
    {0x79, "F10"},
    {0x7A, "F11"},
    {0x7B, "F12"},
    {0x7C, "F13"},
    {0x7D, "F14"},
    {0x7E, "F15"},
    {0x7F, "F16"},
    {0x80, "F17"},
    {0x81, "F18"},
    {0x82, "F19"},
    {0x83, "F20"},
    {0x84, "F21"},
    {0x85, "F22"},
    {0x86, "F23"},
    {0x87, "F24"},
    {0x90, "Num Lock"},
    {0x91, "Scroll Lock"},
    {0xA0, "Left Shift"},
    {0xA1, "Right Shift"},
    {0xA2, "Left Ctrl"},
    {0xA3, "Right Ctrl"},
    {0xA4, "Left Alt"},
    {0xA5, "Right Alt"},
    {0xA6, "Browser Back"},
    {0xA7, "Browser Forward"},
    {0xA8, "Refresh"},
    {0xA9, "Browser Stop"},
    {0xAA, "Search"},
    {0xAB, "Favorites"},
    {0xAC, "Browser Home"},
    {0xAD, "Mute"},
    {0xAE, "Volume Down"},
    {0xAF, "Volume Up"},
    {0xB0, "Next Track"},
    {0xB1, "Previous Track"},
    {0xB2, "Stop"},
    {0xB3, "Play/Pause"},
    {0xB4, "Mail"},
    {0xB5, "Media"},
    {0xB6, "My Computer"},
    {0xB7, "Calculator"},
};

std::string_view Lookup(std::span<const NamedKey> table, uint16_t code) {
  auto it = std::lower_bound(table.begin(), table.end(), code,
                             [](const NamedKey& k, uint16_t c) { return k.code < c; });
  if (it == table.end() || it->code != code) return {};
  return it->name;
}

}  // namespace

std::string_view FriendlyKeyName(uint16_t code) {
  return Lookup(kFriendlyNames, code);
}

std::string_view KeyName(uint16_t code) {
  return Lookup(kKeyNames, code);
}

std::string KeyCaptionText(uint16_t code, uint8_t modifiers) {
  std::string text;
  if (modifiers & kModShift) text += "SHIFT+";
  if (modifiers & kModAlt) text += "ALT+ ";
  if (modifiers & kModCtrl) text += "CTRL+";
  text += ' ';
  // The name on the keycap where a key has one ("Page Up"), else the Windows name.
  std::string_view name = FriendlyKeyName(code);
  if (name.empty()) name = KeyName(code);
  if (name.empty()) {
    text += char(code & 0x7F);
  } else {
    text += name;
  }
  return text;
}

}  // namespace quorvex
