// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The state that the device session, the mode processors and the reaction thread share. The
// session controller owns one for its whole life; the window sees it only through the
// controller's status and changes it only through the controller's commands.
//
// Sharing rules: the queues and `actions` are touched only while their guard is held. The guard
// of acc_queue (the sample lock) also guards acc_delta_queue; the guard of key_down_queue (the key
// lock) also guards key_up_queue; the guards of acc_delta_queue and key_up_queue are never taken.
// The plain members that the reaction thread reads are written by the controller's thread alone
// and are atomic.

#include <atomic>
#include <cstdint>
#include <queue>
#include <string>
#include <vector>

#include "core/thread_safe_var.h"
#include "core/wakeup.h"
#include "core/xyz.h"

namespace quorvex {

struct Akcja;

// Which road a sample takes: the two built-in modes process it on the controller's thread, the
// user modes leave it to the reaction engine.
enum class ModeKind { kMouse, kLfsMouse, kUser };

inline ModeKind KindOfMode(int32_t mode) {
  return mode == 0 ? ModeKind::kMouse : mode == 1 ? ModeKind::kLfsMouse : ModeKind::kUser;
}

struct Session {
  std::atomic<int32_t> connected{0};  // a phone console answered on the open port
  std::atomic<bool> searching{true};  // automatic port search; mirrors "Auto connect"
  bool console_passthrough = true;    // keys of the hidden console memo go to the phone
  std::atomic<int32_t> mode{0};       // 0 "Mouse", 1 "LFS mouse", 2 and up the user modes

  XYZ acc;        // latest sample, after the Mouse-mode sign changes
  XYZ acc_delta;  // previous sample minus latest sample

  ThreadSafeVar<std::queue<XYZ>> acc_queue;           // the sample lock
  ThreadSafeVar<std::queue<XYZ>> acc_delta_queue;     // guarded by the sample lock
  ThreadSafeVar<std::queue<int32_t>> key_down_queue;  // the key lock
  ThreadSafeVar<std::queue<int32_t>> key_up_queue;    // guarded by the key lock

  std::atomic<int32_t> screen_width{0};
  std::atomic<int32_t> screen_height{0};

  ThreadSafeVar<std::vector<Akcja*>> actions;  // rules of the shown user mode, which owns them

  std::atomic<uint32_t> pause_vk{'P'};  // virtual-key code of the PC pause key
  int32_t skip_pause_press = 0;         // the next sighting of the pause key is swallowed
  std::atomic<bool> started{false};     // the phone script is uploaded and started
  std::atomic<bool> paused{false};
  // The device cannot pause (a plain stream): the pause is the PC's alone, and while paused the
  // stream reader reads the device's samples and keys without acting on them.
  std::atomic<bool> pause_on_pc{false};
  std::atomic<bool> sound{true};
  int32_t rotation = 90;  // degrees: 0, 90, 180 or 270
  std::atomic<bool> rotate_phoneX{false};
  std::atomic<bool> rotate_phoneY{false};
  std::atomic<bool> rotateKeys{false};
  bool lock_rotation = true;
  std::atomic<int32_t> mouse_smooth{4};  // 1..5
  std::atomic<bool> stop_reaction{false};
  // Wakes the reaction worker: signalled after pushing phone events or samples in a user mode,
  // and after changing mode or stop_reaction. Outside the user modes the worker sleeps on it alone.
  Wakeup reaction_wake;
};

}  // namespace quorvex
