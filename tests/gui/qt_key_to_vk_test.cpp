// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/qt_key_to_vk.h"

#include <gtest/gtest.h>

#include <QKeyEvent>

namespace quorvex {

namespace {

constexpr uint8_t S = 1, A = 2, C = 4;

struct Case {
  int key;
  Qt::KeyboardModifiers held;
  uint32_t keysym;   // nativeVirtualKey on X11
  uint32_t keycode;  // nativeScanCode on X11
  uint16_t vk;
  uint8_t mods;
};

const Case kCases[] = {
    {Qt::Key_P, Qt::NoModifier, 0, 0, 'P', 0},
    {Qt::Key_A, Qt::ControlModifier, 0, 0, 'A', C},
    {Qt::Key_7, Qt::NoModifier, 0, 0, '7', 0},
    {Qt::Key_Exclam, Qt::ShiftModifier, 0, 0, '1', S},  // shifted characters: their key
    {Qt::Key_ParenRight, Qt::ShiftModifier, 0, 0, '0', S},
    {Qt::Key_Colon, Qt::ShiftModifier, 0, 0, 0xBA, S},
    {Qt::Key_Semicolon, Qt::NoModifier, 0, 0, 0xBA, 0},
    {Qt::Key_Plus, Qt::ShiftModifier, 0, 0, 0xBB, S},
    {Qt::Key_Comma, Qt::NoModifier, 0, 0, 0xBC, 0},
    {Qt::Key_Underscore, Qt::ShiftModifier, 0, 0, 0xBD, S},
    {Qt::Key_Period, Qt::NoModifier, 0, 0, 0xBE, 0},
    {Qt::Key_Question, Qt::ShiftModifier, 0, 0, 0xBF, S},
    {Qt::Key_AsciiTilde, Qt::ShiftModifier, 0, 0, 0xC0, S},
    {Qt::Key_BracketLeft, Qt::NoModifier, 0, 0, 0xDB, 0},
    {Qt::Key_Bar, Qt::ShiftModifier, 0, 0, 0xDC, S},
    {Qt::Key_BraceRight, Qt::ShiftModifier, 0, 0, 0xDD, S},
    {Qt::Key_Apostrophe, Qt::NoModifier, 0, 0, 0xDE, 0},
    {Qt::Key_F1, Qt::NoModifier, 0, 0, 0x70, 0},
    {Qt::Key_F13, Qt::NoModifier, 0, 0, 0x7C, 0},
    {Qt::Key_F24, Qt::NoModifier, 0, 0, 0x87, 0},
    {Qt::Key_F4, Qt::ShiftModifier | Qt::AltModifier, 0, 0, 0x73, S | A},
    {Qt::Key_PageUp, Qt::NoModifier, 0, 0, 0x21, 0},
    {Qt::Key_Down, Qt::NoModifier, 0, 0, 0x28, 0},
    {Qt::Key_Insert, Qt::ControlModifier | Qt::AltModifier, 0, 0, 0x2D, A | C},
    {Qt::Key_Delete, Qt::NoModifier, 0, 0, 0x2E, 0},
    {Qt::Key_Escape, Qt::NoModifier, 0, 0, 0x1B, 0},
    {Qt::Key_Return, Qt::NoModifier, 0, 0, 0x0D, 0},
    {Qt::Key_Enter, Qt::KeypadModifier, 0, 0, 0x0D, 0},
    {Qt::Key_Backtab, Qt::ShiftModifier, 0, 0, 0x09, S},
    {Qt::Key_Backspace, Qt::NoModifier, 0, 0, 0x08, 0},
    {Qt::Key_Space, Qt::NoModifier, 0, 0, 0x20, 0},
    {Qt::Key_Pause, Qt::NoModifier, 0, 0, 0x13, 0},
    {Qt::Key_Print, Qt::NoModifier, 0, 0, 0x2C, 0},
    {Qt::Key_CapsLock, Qt::NoModifier, 0, 0, 0x14, 0},
    {Qt::Key_NumLock, Qt::NoModifier, 0, 0, 0x90, 0},
    {Qt::Key_ScrollLock, Qt::NoModifier, 0, 0, 0x91, 0},
    {Qt::Key_Menu, Qt::NoModifier, 0, 0, 0x5D, 0},
    {Qt::Key_Super_L, Qt::NoModifier, 0, 0, 0x5B, 0},
    {Qt::Key_Super_R, Qt::NoModifier, 0, 0, 0x5C, 0},
    // The keypad: digits and operators have codes of their own; without NumLock it navigates.
    {Qt::Key_0, Qt::KeypadModifier, 0, 0, 0x60, 0},
    {Qt::Key_9, Qt::KeypadModifier, 0, 0, 0x69, 0},
    {Qt::Key_Asterisk, Qt::KeypadModifier, 0, 0, 0x6A, 0},
    {Qt::Key_Asterisk, Qt::ShiftModifier, 0, 0, '8', S},
    {Qt::Key_Plus, Qt::KeypadModifier, 0, 0, 0x6B, 0},
    {Qt::Key_Minus, Qt::KeypadModifier, 0, 0, 0x6D, 0},
    {Qt::Key_Period, Qt::KeypadModifier, 0, 0, 0x6E, 0},
    {Qt::Key_Slash, Qt::KeypadModifier, 0, 0, 0x6F, 0},
    {Qt::Key_Home, Qt::KeypadModifier, 0, 0, 0x24, 0},
    // Modifier keys: the generic code whichever hand, and held by their own press.
    {Qt::Key_Shift, Qt::NoModifier, 0xFFE1, 50, 0x10, S},
    {Qt::Key_Shift, Qt::ShiftModifier, 0xFFE2, 62, 0x10, S},
    {Qt::Key_Control, Qt::NoModifier, 0xFFE4, 105, 0x11, C},
    {Qt::Key_Alt, Qt::NoModifier, 0xFFEA, 108, 0x12, A},
    {Qt::Key_Shift, Qt::NoModifier, 0, 0, 0x10, S},
    {Qt::Key_Control, Qt::NoModifier, 0, 0, 0x11, C},
    {Qt::Key_Alt, Qt::NoModifier, 0, 0, 0x12, A},
    // Media and browser keys.
    {Qt::Key_VolumeMute, Qt::NoModifier, 0, 0, 0xAD, 0},
    {Qt::Key_VolumeDown, Qt::NoModifier, 0, 0, 0xAE, 0},
    {Qt::Key_VolumeUp, Qt::NoModifier, 0, 0, 0xAF, 0},
    {Qt::Key_MediaNext, Qt::NoModifier, 0, 0, 0xB0, 0},
    {Qt::Key_MediaPrevious, Qt::NoModifier, 0, 0, 0xB1, 0},
    {Qt::Key_MediaStop, Qt::NoModifier, 0, 0, 0xB2, 0},
    {Qt::Key_MediaTogglePlayPause, Qt::NoModifier, 0, 0, 0xB3, 0},
    {Qt::Key_Back, Qt::NoModifier, 0, 0, 0xA6, 0},
    {Qt::Key_Forward, Qt::NoModifier, 0, 0, 0xA7, 0},
    // Other layouts: a key unknown here is named by its place (X keycode 47 is the ';' key).
    {Qt::Key_Odiaeresis, Qt::NoModifier, 0x00F6, 47, 0xBA, 0},
    {Qt::Key_Odiaeresis, Qt::NoModifier, 0, 0, 0, 0},
    // A key typing a Latin letter is that letter wherever it sits; every other character key is
    // the US key in its place (X keycode = Linux key + 8).
    {Qt::Key_Z, Qt::NoModifier, 0x7A, 29, 'Z', 0},            // German z, on the US Y place
    {Qt::Key_Y, Qt::ShiftModifier, 0x59, 52, 'Y', S},         // German Y, on the US Z place
    {Qt::Key_A, Qt::NoModifier, 0x61, 24, 'A', 0},            // French a, on the US Q place
    {0x0424, Qt::NoModifier, 0x6C6, 38, 'A', 0},              // Russian ф, on the US A place
    {Qt::Key_Plus, Qt::NoModifier, 0x2B, 35, 0xDD, 0},        // German +, on the US ] place
    {Qt::Key_NumberSign, Qt::NoModifier, 0x23, 51, 0xDC, 0},  // German #, on the US \ place
    {Qt::Key_Ampersand, Qt::NoModifier, 0x26, 10, '1', 0},    // French &, on the US 1 place
    {Qt::Key_Eacute, Qt::NoModifier, 0xE9, 11, '2', 0},       // French é, on the US 2 place
    {Qt::Key_unknown, Qt::NoModifier, 0, 0, 0, 0},
};

TEST(QtKeyToVk, MapsEveryKeyOfAPcKeyboard) {
  for (const Case& c : kCases) {
    const QKeyEvent event(QEvent::KeyPress, c.key, c.held, c.keycode, c.keysym, 0);
    const VkKey got = QtKeyToVk(event);
    EXPECT_EQ(got.vk, c.vk) << "Qt key 0x" << std::hex << c.key;
    EXPECT_EQ(got.mods, c.mods) << "Qt key 0x" << std::hex << c.key;
  }
}

TEST(PauseKeyText, ShowsABlankAndTheKeyReadably) {
  const std::pair<uint32_t, const char*> cases[] = {
      {'P', " P"},          {'7', " 7"},          {0x74, " F5"},
      {0x13, " Pause"},     {0x20, " Space"},     {0xA0, " Left Shift"},
      {0x21, " Page Up"},   {0x22, " Page Down"}, {0x2C, " Print Screen"},
      {0x14, " Caps Lock"}, {0x5D, " Menu"},      {0x6B, " Num +"},
      {0xAD, " Mute"},      {0xBA, " ;"},         {0xDE, " '"},
      {0xE8, " 0xE8"},      {0x07, " 0x7"},       {0x1234, " 0x1234"},
  };
  for (const auto& [vk, text] : cases)
    EXPECT_EQ(PauseKeyText(vk).toStdString(), text) << std::hex << vk;
}

}  // namespace

}  // namespace quorvex
