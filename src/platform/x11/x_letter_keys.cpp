// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/x11/x_letter_keys.h"

#include <X11/XKBlib.h>

#include <algorithm>

namespace quorvex {

namespace {

int ActiveGroup(Display* display) {
  XkbStateRec state{};
  if (XkbGetState(display, XkbUseCoreKbd, &state) != Success) return 0;
  return state.group;
}

// The keysym at a key's level in a group, the group wrapped as the server wraps it.
KeySym SymAt(XkbDescPtr xkb, unsigned keycode, int group, int level) {
  const int groups = XkbKeyNumGroups(xkb, keycode);
  if (groups == 0) return NoSymbol;
  group %= groups;
  if (level >= XkbKeyGroupWidth(xkb, keycode, group)) return NoSymbol;
  return XkbKeySymEntry(xkb, keycode, level, group);
}

}  // namespace

LetterKeys XLetterKeys(Display* display) {
  LetterKeys letters{};
  XkbDescPtr xkb = XkbGetMap(display, XkbKeyTypesMask | XkbKeySymsMask, XkbUseCoreKbd);
  if (!xkb) return letters;
  const int group = ActiveGroup(display);
  // Unshifted levels first, so that a letter on both levels of two keys takes the plain one.
  for (int level = 0; level < 2; ++level) {
    for (unsigned code = std::max(9u, unsigned{xkb->min_key_code}); code <= xkb->max_key_code;
         ++code) {
      const char letter = LatinLetter(SymAt(xkb, code, group, level));
      if (letter && letters[letter - 'A'] == 0) letters[letter - 'A'] = code - 8;
    }
  }
  XkbFreeKeyboard(xkb, 0, True);
  return letters;
}

unsigned long XBaseKeysym(Display* display, unsigned keycode) {
  if (keycode > 255) return 0;
  return XkbKeycodeToKeysym(display, static_cast<KeyCode>(keycode), ActiveGroup(display), 0);
}

}  // namespace quorvex
