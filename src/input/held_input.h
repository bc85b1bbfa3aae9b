// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A backend in front of another that remembers which keys, modifiers and buttons this program
// holds down (pressed and not yet released), so that ReleaseAll can let go of them all: on
// pause, mode change, link loss, disconnect and exit nothing stays held on the PC. Safe for the
// controller's thread and the reaction worker at once.

#include <bitset>
#include <cstdint>
#include <memory>
#include <mutex>

#include "core/input_backend.h"

namespace quorvex {

class HeldInput final : public InputBackend {
 public:
  explicit HeldInput(std::unique_ptr<InputBackend> inner);

  void Key(uint8_t vk, uint32_t flags) override;
  void Modifier(uint8_t vk, bool up) override;
  void Button(int button, bool down) override;
  void MoveBy(int dx, int dy) override;
  void MoveTo(int x, int y) override;
  void Wheel(int amount) override;
  void SetPointer(int x, int y) override;
  ScreenArea ScreenRect() override;
  bool PointerPos(int& x, int& y) override;
  void SetScreenSize(int width, int height) override;
  void Sync() override;

  // Releases every key, modifier and button held now: keys first, then modifiers, then
  // buttons, so that a held SHIFT+A comes up as A, then SHIFT.
  void ReleaseAll();
  // Whether anything is held, for the caller that wants to say so.
  bool AnyHeld();

  InputBackend& inner() { return *inner_; }

 private:
  std::unique_ptr<InputBackend> inner_;
  std::mutex mutex_;  // guards the sets and keeps each press and its record together
  std::bitset<256> keys_;
  uint32_t key_flags_[256] = {};  // the extended flag each held key went down with
  std::bitset<256> modifiers_;
  std::bitset<3> buttons_;
};

}  // namespace quorvex
