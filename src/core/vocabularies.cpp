// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/vocabularies.h"

namespace quorvex {

const std::array<std::string_view, kActionCount> action_names = {
    "AccX",         "AccY",   "AccZ",    "Key1",    "Key2",         "Key3",      "Key4",
    "Key5",         "Key6",   "Key7",    "Key8",    "Key9",         "Key0",      "KeyStart",
    "KeyHash",      "KeyUp",  "KeyDown", "KeyLeft", "KeyRight",     "KeySelect", "KeyLeftSoft",
    "KeyRightSoft", "KeyYes", "KeyNo",   "KeyMenu", "KeyBackspace", "KeyEdit",   "KeyGallery",
};

const std::array<int32_t, kActionCount> action_codes = {
    kAxisXCode, kAxisYCode, kAxisZCode, 49, 50, 51,  52,  53,  54,  55,  56,  57, 48, 42,
    127,        16,         17,         14, 15, 167, 164, 165, 196, 197, 180, 1,  18, 186,
};

const std::array<std::string_view, kReactionCount> reaction_names = {
    "Key",       "KeyHit",  "KeyDown",    "KeyUp",       "Mouse",       "MousePress",
    "MouseDown", "MouseUp", "MouseWheel", "MouseMoveBy", "MouseMoveTo", "CommandLine",
};

const std::array<std::string_view, 3> key_mode_names = {"Press", "Up", "Down"};

const std::array<std::string_view, 3> mouse_button_names = {"Left", "Right", "Middle"};

int8_t KeyModeItemToUpdown(int item) {
  switch (item) {
    case 1:
      return 1;
    case 2:
      return -1;
    default:
      return 0;
  }
}

int KeyModeUpdownToItem(int8_t updown) {
  switch (updown) {
    case -1:
      return 2;
    case 1:
      return 1;
    default:
      return 0;
  }
}

int32_t ActionCode(int index) {
  if (index < 0 || index >= kActionCount) return 0;
  return action_codes[static_cast<size_t>(index)];
}

}  // namespace quorvex
