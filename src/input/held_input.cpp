// SPDX-License-Identifier: GPL-3.0-or-later
#include "input/held_input.h"

namespace quorvex {

HeldInput::HeldInput(std::unique_ptr<InputBackend> inner) : inner_(std::move(inner)) {}

void HeldInput::Key(uint8_t vk, uint32_t flags) {
  std::lock_guard lock(mutex_);
  inner_->Key(vk, flags);
  const bool down = (flags & kKeyUp) == 0;
  keys_[vk] = down;
  if (down) key_flags_[vk] = flags & kKeyExtended;
}

void HeldInput::Modifier(uint8_t vk, bool up) {
  std::lock_guard lock(mutex_);
  inner_->Modifier(vk, up);
  modifiers_[vk] = !up;
}

void HeldInput::Button(int button, bool down) {
  std::lock_guard lock(mutex_);
  inner_->Button(button, down);
  if (button >= 0 && button < 3) buttons_[button] = down;
}

void HeldInput::MoveBy(int dx, int dy) {
  inner_->MoveBy(dx, dy);
}

void HeldInput::MoveTo(int x, int y) {
  inner_->MoveTo(x, y);
}

void HeldInput::Wheel(int amount) {
  inner_->Wheel(amount);
}

void HeldInput::SetPointer(int x, int y) {
  inner_->SetPointer(x, y);
}

ScreenArea HeldInput::ScreenRect() {
  return inner_->ScreenRect();
}

bool HeldInput::PointerPos(int& x, int& y) {
  return inner_->PointerPos(x, y);
}

void HeldInput::SetScreenSize(int width, int height) {
  inner_->SetScreenSize(width, height);
}

void HeldInput::Sync() {
  inner_->Sync();
}

void HeldInput::ReleaseAll() {
  std::lock_guard lock(mutex_);
  for (int vk = 0; vk < 256; ++vk) {
    if (keys_[vk]) inner_->Key(static_cast<uint8_t>(vk), kKeyUp | key_flags_[vk]);
  }
  for (int vk = 0; vk < 256; ++vk) {
    if (modifiers_[vk]) inner_->Modifier(static_cast<uint8_t>(vk), true);
  }
  for (int b = 0; b < 3; ++b) {
    if (buttons_[b]) inner_->Button(b, false);
  }
  keys_.reset();
  modifiers_.reset();
  buttons_.reset();
}

bool HeldInput::AnyHeld() {
  std::lock_guard lock(mutex_);
  return keys_.any() || modifiers_.any() || buttons_.any();
}

}  // namespace quorvex
