// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The input operations of the modes and the reaction engine. Modifier sets: bit 0 SHIFT,
// bit 1 ALT, bit 2 CTRL, realised as the left-hand keys. Each call is complete in itself.

#include <cstdint>
#include <utility>

#include "core/clock.h"
#include "core/input_backend.h"
#include "core/modifiers.h"
#include "core/session.h"

namespace quorvex {

inline constexpr uint8_t VK_LSHIFT = 0xA0;
inline constexpr uint8_t VK_LCONTROL = 0xA2;
inline constexpr uint8_t VK_LMENU = 0xA4;
inline constexpr uint8_t VK_LEFT = 0x25;
inline constexpr uint8_t VK_RIGHT = 0x27;

// The ten navigation keys (Page Up/Down, End, Home, the arrows, Insert, Delete): the only keys
// sent with kKeyExtended.
bool IsNavigationKey(uint8_t vk);

// Modifier presses (SHIFT, ALT, CTRL), then the key down.
void SendKeyDown(InputBackend& in, uint8_t vk, uint8_t mods);
// The key up, then modifier releases in the same order as the presses.
void SendKeyUp(InputBackend& in, uint8_t vk, uint8_t mods);
// How a key hit waits between its down and its up: SleepMs, or for the modes' fuzzing a wait
// that takes no time.
using HoldFor = void (*)(uint32_t ms);
// Down, 1 ms, up.
void SendKeyHit(InputBackend& in, uint8_t vk, uint8_t mods, HoldFor hold = SleepMs);
// Down, 20 ms, up.
void SendMouseClick(InputBackend& in, int button);
void SendMouseDown(InputBackend& in, int button);
void SendMouseUp(InputBackend& in, int button);
void SendMouseMove(InputBackend& in, int dx, int dy);
// To a screen pixel, scaled to 0..65535 by the screen size; nothing while the size is unknown.
void SendMouseMoveTo(InputBackend& in, int x, int y, int screen_width, int screen_height);
void SendMouseWheel(InputBackend& in, int amount);
void SetPointerPos(InputBackend& in, int x, int y);

// The screen that the modes and absolute moves cover: the backend's own rectangle (the primary
// monitor in real pixels with its offset, or the desktop a uinput device spans) where the
// backend can tell, else the session's screen size at the origin, which a backend that cannot
// ask the display then scales by.
ScreenArea ModeScreen(const Session& s, InputBackend& in);

// What "Point to" stores for an absolute move, so that the move replays to the pointer's place:
// the pointer's desktop pixel relative to the screen's top left.
std::pair<int, int> MovePointOfPointer(const ScreenArea& screen, int pointer_x, int pointer_y);

}  // namespace quorvex
