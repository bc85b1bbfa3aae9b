// SPDX-License-Identifier: GPL-3.0-or-later
#include "devices/phone/pause_controls.h"

#include "core/vocabularies.h"
#include "devices/console.h"

namespace quorvex {

int32_t PauseKeyScanCode(int item) {
  return ActionCode(item + 2);
}

void SendPauseKeyChoice(Session& session, Console& console, int item) {
  if (!session.started.load()) return;
  const std::string command = "pause_key=" + std::to_string(PauseKeyScanCode(item));
  console.SendCommand(command);
  console.WaitForReply(command + "\r\n>>> ");
}

void TogglePause(Session& session, Console& console, TonePlayer& tone) {
  if (!session.connected.load()) return;
  const bool resume = session.paused.load();
  console.SendCommand(resume ? "pause(1)" : "pause(0)");
  // The barrier's reply means the phone has run the command before it.
  console.SendCommand(Console::kBarrier);
  console.WaitForReply(Console::kBarrierReply);
  session.paused = !resume;
  if (session.sound.load()) tone.Beep(resume ? 1000 : 300, 30);
}

void SetLockRotation(Session& session, Console& console, bool lock) {
  session.lock_rotation = lock;
  if (session.started.load()) console.SendCommand(std::string("lock_rot=") + (lock ? "1" : "0"));
}

void SetRotation(Session& session, Console& console, int32_t degrees) {
  session.rotation = degrees;
  if (session.started.load()) console.SendCommand("rot=" + std::to_string(degrees));
}

}  // namespace quorvex
