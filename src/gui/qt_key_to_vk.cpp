// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/qt_key_to_vk.h"

#include <QKeyEvent>
#include <algorithm>
#include <array>
#include <utility>

#include "platform/keys/key_layout.h"
#include "platform/keys/vk_table.h"
#include "modes/key_names.h"

namespace quorvex {

namespace {

constexpr uint8_t kShift = 1, kAlt = 2, kCtrl = 4;

using Pair = std::pair<int, uint16_t>;

// Keys whose code does not depend on the keypad.
constexpr auto kKeys = std::to_array<Pair>({
    {Qt::Key_Cancel, 0x03},     {Qt::Key_Backspace, 0x08},
    {Qt::Key_Tab, 0x09},        {Qt::Key_Backtab, 0x09},
    {Qt::Key_Clear, 0x0C},      {Qt::Key_Return, 0x0D},
    {Qt::Key_Enter, 0x0D},      {Qt::Key_Shift, 0x10},
    {Qt::Key_Control, 0x11},    {Qt::Key_Alt, 0x12},
    {Qt::Key_Pause, 0x13},      {Qt::Key_CapsLock, 0x14},
    {Qt::Key_Hangul, 0x15},     {Qt::Key_Kanji, 0x19},
    {Qt::Key_Escape, 0x1B},     {Qt::Key_Henkan, 0x1C},
    {Qt::Key_Muhenkan, 0x1D},   {Qt::Key_Space, 0x20},
    {Qt::Key_PageUp, 0x21},     {Qt::Key_PageDown, 0x22},
    {Qt::Key_End, 0x23},        {Qt::Key_Home, 0x24},
    {Qt::Key_Left, 0x25},       {Qt::Key_Up, 0x26},
    {Qt::Key_Right, 0x27},      {Qt::Key_Down, 0x28},
    {Qt::Key_Select, 0x29},     {Qt::Key_Printer, 0x2A},
    {Qt::Key_Execute, 0x2B},    {Qt::Key_Print, 0x2C},
    {Qt::Key_SysReq, 0x2C},     {Qt::Key_Insert, 0x2D},
    {Qt::Key_Delete, 0x2E},     {Qt::Key_Help, 0x2F},
    {Qt::Key_Super_L, 0x5B},    {Qt::Key_Meta, 0x5B},
    {Qt::Key_Super_R, 0x5C},    {Qt::Key_Menu, 0x5D},
    {Qt::Key_Sleep, 0x5F},      {Qt::Key_NumLock, 0x90},
    {Qt::Key_ScrollLock, 0x91}, {Qt::Key_AltGr, 0xA5},
    {Qt::Key_Back, 0xA6},       {Qt::Key_Forward, 0xA7},
    {Qt::Key_Refresh, 0xA8},    {Qt::Key_Stop, 0xA9},
    {Qt::Key_Search, 0xAA},     {Qt::Key_Favorites, 0xAB},
    {Qt::Key_HomePage, 0xAC},   {Qt::Key_VolumeMute, 0xAD},
    {Qt::Key_VolumeDown, 0xAE}, {Qt::Key_VolumeUp, 0xAF},
    {Qt::Key_MediaNext, 0xB0},  {Qt::Key_MediaPrevious, 0xB1},
    {Qt::Key_MediaStop, 0xB2},  {Qt::Key_MediaPlay, 0xB3},
    {Qt::Key_MediaPause, 0xB3}, {Qt::Key_MediaTogglePlayPause, 0xB3},
    {Qt::Key_LaunchMail, 0xB4}, {Qt::Key_LaunchMedia, 0xB5},
    {Qt::Key_Launch0, 0xB6},    {Qt::Key_Launch1, 0xB7},
    {Qt::Key_Play, 0xFA},       {Qt::Key_Zoom, 0xFB},
});

// Characters of the main block: US-layout OEM keys, and shifted characters as their key.
constexpr auto kCharacters = std::to_array<Pair>({
    {Qt::Key_Exclam, '1'},        {Qt::Key_At, '2'},
    {Qt::Key_NumberSign, '3'},    {Qt::Key_Dollar, '4'},
    {Qt::Key_Percent, '5'},       {Qt::Key_AsciiCircum, '6'},
    {Qt::Key_Ampersand, '7'},     {Qt::Key_Asterisk, '8'},
    {Qt::Key_ParenLeft, '9'},     {Qt::Key_ParenRight, '0'},
    {Qt::Key_Semicolon, 0xBA},    {Qt::Key_Colon, 0xBA},
    {Qt::Key_Equal, 0xBB},        {Qt::Key_Plus, 0xBB},
    {Qt::Key_Comma, 0xBC},        {Qt::Key_Less, 0xBC},
    {Qt::Key_Minus, 0xBD},        {Qt::Key_Underscore, 0xBD},
    {Qt::Key_Period, 0xBE},       {Qt::Key_Greater, 0xBE},
    {Qt::Key_Slash, 0xBF},        {Qt::Key_Question, 0xBF},
    {Qt::Key_QuoteLeft, 0xC0},    {Qt::Key_AsciiTilde, 0xC0},
    {Qt::Key_BracketLeft, 0xDB},  {Qt::Key_BraceLeft, 0xDB},
    {Qt::Key_Backslash, 0xDC},    {Qt::Key_Bar, 0xDC},
    {Qt::Key_BracketRight, 0xDD}, {Qt::Key_BraceRight, 0xDD},
    {Qt::Key_Apostrophe, 0xDE},   {Qt::Key_QuoteDbl, 0xDE},
});

// Characters of the numeric keypad.
constexpr auto kKeypad = std::to_array<Pair>({
    {Qt::Key_Asterisk, 0x6A},
    {Qt::Key_Plus, 0x6B},
    {Qt::Key_Minus, 0x6D},
    {Qt::Key_Period, 0x6E},
    {Qt::Key_Comma, 0x6E},
    {Qt::Key_Slash, 0x6F},
});

template <size_t N>
uint16_t Find(const std::array<Pair, N>& table, int key) {
  const auto it =
      std::find_if(table.begin(), table.end(), [key](const Pair& p) { return p.first == key; });
  return it == table.end() ? 0 : it->second;
}

// Keys whose code does not depend on the layout: function, navigation and modifier keys and the
// keypad. Modifier keys come as the generic SHIFT, CONTROL and MENU codes, as a key-down event
// reports them on the original platform, so that a captured SHIFT reads "SHIFT+ SHIFT".
uint16_t FixedKeyToVk(int key, bool keypad) {
  if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
    return static_cast<uint16_t>(0x70 + (key - Qt::Key_F1));
  if (keypad) {
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
      return static_cast<uint16_t>(0x60 + (key - Qt::Key_0));
    if (uint16_t vk = Find(kKeypad, key)) return vk;
  }
  return Find(kKeys, key);
}

// A character key by its character as a US keyboard types it, for an event that does not say
// which key it came from.
uint16_t CharacterToVk(int key) {
  if (key >= Qt::Key_A && key <= Qt::Key_Z) return static_cast<uint16_t>(key);  // same codes
  if (key >= Qt::Key_0 && key <= Qt::Key_9) return static_cast<uint16_t>(key);
  return Find(kCharacters, key);
}

uint8_t Modifiers(Qt::KeyboardModifiers held, uint16_t vk) {
  uint8_t mods = 0;
  if (held & Qt::ShiftModifier) mods |= kShift;
  if (held & Qt::AltModifier) mods |= kAlt;
  if (held & Qt::ControlModifier) mods |= kCtrl;
  // The press of a modifier key holds it already, as the key-down of Windows sees it.
  if (vk == 0x10 || vk == 0xA0 || vk == 0xA1) mods |= kShift;
  if (vk == 0x12 || vk == 0xA4 || vk == 0xA5) mods |= kAlt;
  if (vk == 0x11 || vk == 0xA2 || vk == 0xA3) mods |= kCtrl;
  return mods;
}

// The character of the US key for the OEM codes, by the table above read backwards.
char OemCharacter(uint32_t vk) {
  static constexpr std::pair<uint16_t, char> kOem[] = {
      {0xBA, ';'}, {0xBB, '='}, {0xBC, ','},  {0xBD, '-'}, {0xBE, '.'}, {0xBF, '/'},
      {0xC0, '`'}, {0xDB, '['}, {0xDC, '\\'}, {0xDD, ']'}, {0xDE, '\''}};
  for (const auto& [code, c] : kOem) {
    if (code == vk) return c;
  }
  return 0;
}

}  // namespace

VkKey QtKeyToVk(const QKeyEvent& event) {
  const bool keypad = event.modifiers() & Qt::KeypadModifier;
  // On X11 the native codes are the key's X keycode (its Linux key + 8) and the keysym it typed.
  const uint32_t keysym = event.nativeVirtualKey();
  const uint32_t keycode = event.nativeScanCode();
  uint16_t vk = 0;
  if (const char letter = LatinLetter(keysym)) {
    vk = static_cast<uint16_t>(letter);
  } else if ((vk = FixedKeyToVk(event.key(), keypad)) == 0 && keycode > 8 && keycode < 0x10008) {
    vk = VkOfLinuxKey(static_cast<uint16_t>(keycode - 8));
  }
  if (vk == 0) vk = CharacterToVk(event.key());
  return {vk, Modifiers(event.modifiers(), vk)};
}

QString PauseKeyText(uint32_t vk) {
  const std::string_view name = vk <= 0xFFFF ? FriendlyKeyName(static_cast<uint16_t>(vk)) : "";
  if (vk <= 0xFFFF && !name.empty())
    return QLatin1Char(' ') + QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
  const uint32_t low = vk & 0xFF;
  if (vk <= 0xFF && low > 0x20 && low < 0x7F) return QStringLiteral(" ") + QChar(low);
  if (const char c = OemCharacter(vk)) return QStringLiteral(" ") + QLatin1Char(c);
  return QStringLiteral(" 0x") + QString::number(vk, 16).toUpper();
}

}  // namespace quorvex
