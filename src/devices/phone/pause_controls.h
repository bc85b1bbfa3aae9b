// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The PC side of pausing and of how the phone is held. The controller's commands put the setting
// into the session and call these; each one types to the phone only while the script is started
// (the pause toggle only needs a connection), so changes made before the script starts are sent
// by StartPhoneScript instead.

#include <cstdint>
#include <string>

#include "core/session.h"
#include "core/tone_player.h"

namespace quorvex {

struct Console;

// The phone scan code that an item of the pause-key choice stands for: "Keyboard" (item 0) is
// 302, the code of "AccZ", which no phone key produces; item i is the code of action i + 2.
int32_t PauseKeyScanCode(int item);

// "pause_key=<code>", typed and then awaited with its echo and the console's next prompt.
void SendPauseKeyChoice(Session& session, Console& console, int item);

// Resumes a paused session or pauses a running one, on the phone and on the PC, with its beep.
void TogglePause(Session& session, Console& console, TonePlayer& tone);

void SetLockRotation(Session& session, Console& console, bool lock);
void SetRotation(Session& session, Console& console, int32_t degrees);

}  // namespace quorvex
