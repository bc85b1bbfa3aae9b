// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The conversation with a micro:bit's MicroPython (the bytes are in microbit_script.h): the
// upload and start, the commands to the running script with its barrier, and the stop. Like the
// phone's console operations, each one blocks its thread while it waits for the board.

#include <cstdint>

#include "core/session.h"
#include "core/tone_player.h"
#include "devices/console.h"

namespace quorvex {

// Stops whatever runs on the board, checks that it is a micro:bit (sys.platform), tells a v1 by
// its chip (os.uname), uploads the script for it through the raw REPL (the v1's in pieces), runs
// it (it starts paused) and sends the rotation and the buttons' keys for the shown mode. Started
// only once the barrier answered; otherwise `answer` says why, kMicrobitV1Unsupported for a v1
// whose memory the script does not fit.
ScriptStart StartMicrobitScript(Session& session, Console& console);
// Ctrl-C, awaited with the prompt.
void StopMicrobitScript(Session& session, Console& console);
// Resumes or pauses the board's loop, with the phone's beeps.
void ToggleMicrobitPause(Session& session, Console& console, TonePlayer& tone);
void SendMicrobitPauseKeyChoice(Session& session, Console& console, int item);
void SetMicrobitRotation(Session& session, Console& console, int32_t degrees);
// The buttons' keys for a mode: the LFS mouse mode's, or the Mouse mode's for every other mode.
void SendMicrobitModeKeys(Session& session, Console& console, ModeKind mode);

}  // namespace quorvex
