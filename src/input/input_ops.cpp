// SPDX-License-Identifier: GPL-3.0-or-later
#include "input/input_ops.h"

#include "core/clock.h"

namespace quorvex {

namespace {

constexpr uint8_t kModifierKeys[] = {VK_LSHIFT, VK_LMENU, VK_LCONTROL};
constexpr uint8_t kModifierBits[] = {kModShift, kModAlt, kModCtrl};

// Presses and releases go in the same order, SHIFT, ALT, CTRL.
void SendModifiers(InputBackend& in, uint8_t mods, bool up) {
  for (int i = 0; i < 3; ++i) {
    if (mods & kModifierBits[i]) in.Modifier(kModifierKeys[i], up);
  }
}

uint32_t ExtendedFlag(uint8_t vk) {
  return IsNavigationKey(vk) ? kKeyExtended : 0;
}

// x * 65535 / size as 32-bit signed arithmetic: the product wraps, the quotient truncates.
int32_t ScaleToAbsolute(int32_t v, int32_t size) {
  return static_cast<int32_t>(static_cast<int64_t>(v) * 65535) / size;
}

}  // namespace

bool IsNavigationKey(uint8_t vk) {
  return (vk >= 0x21 && vk <= 0x28) || vk == 0x2D || vk == 0x2E;
}

void SendKeyDown(InputBackend& in, uint8_t vk, uint8_t mods) {
  SendModifiers(in, mods, false);
  in.Key(vk, ExtendedFlag(vk));
}

void SendKeyUp(InputBackend& in, uint8_t vk, uint8_t mods) {
  in.Key(vk, kKeyUp | ExtendedFlag(vk));
  SendModifiers(in, mods, true);
}

void SendKeyHit(InputBackend& in, uint8_t vk, uint8_t mods, HoldFor hold) {
  SendKeyDown(in, vk, mods);
  hold(1);
  SendKeyUp(in, vk, mods);
}

void SendMouseClick(InputBackend& in, int button) {
  in.Button(button, true);
  SleepMs(20);
  in.Button(button, false);
}

void SendMouseDown(InputBackend& in, int button) {
  in.Button(button, true);
}

void SendMouseUp(InputBackend& in, int button) {
  in.Button(button, false);
}

void SendMouseMove(InputBackend& in, int dx, int dy) {
  in.MoveBy(dx, dy);
}

void SendMouseMoveTo(InputBackend& in, int x, int y, int screen_width, int screen_height) {
  if (screen_width <= 0 || screen_height <= 0) return;
  in.MoveTo(ScaleToAbsolute(x, screen_width), ScaleToAbsolute(y, screen_height));
}

void SendMouseWheel(InputBackend& in, int amount) {
  in.Wheel(amount);
}

void SetPointerPos(InputBackend& in, int x, int y) {
  in.SetPointer(x, y);
}

ScreenArea ModeScreen(const Session& s, InputBackend& in) {
  const ScreenArea own = in.ScreenRect();
  if (own.width > 0 && own.height > 0) return own;
  in.SetScreenSize(s.screen_width, s.screen_height);
  return {0, 0, s.screen_width, s.screen_height};
}

std::pair<int, int> MovePointOfPointer(const ScreenArea& screen, int pointer_x, int pointer_y) {
  return {pointer_x - screen.x, pointer_y - screen.y};
}

}  // namespace quorvex
