// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The BBC micro:bit v1 as a motion controller. Its MicroPython answers sys.platform as the v2's
// does, but it has no touch logo and about 10 KB of heap free at its prompt, where the v2's
// script needs twice that to upload. So the v1 gets a compact script of its own, which speaks
// the v2 script's stream and commands (microbit_script.h) byte for byte, and is uploaded in
// pieces: each piece is compiled and run on its own through the raw REPL, so the board never
// holds more than one piece's source and parse at once. Turning the board face down (the
// display to the floor) for kMicrobitV1FaceDownMs pauses or resumes it, in place of the logo.

#include <array>
#include <string_view>

namespace quorvex {

// ---- Telling the two apart, at the prompt after the platform query: typed with a CR; the
// machine line that follows the echo names the chip, an nRF51 on the v1 only.
constexpr std::string_view kMicrobitMachineQuery = "import os;print(os.uname().machine)";
constexpr std::string_view kMicrobitV1Chip = "nRF51";

// The script's pieces, in upload order: Python 3 source with line-feed ends. The first clears
// the prompt's namespace (an earlier upload's script would leave no room); the last defines
// run(), started with kMicrobitStart as on the v2.
const std::array<std::string_view, 5>& MicrobitV1ScriptPieces();

// The pause gesture: the board lying face down (z above kMicrobitV1FaceDownMilliG milli-g) for
// this long toggles the pause once; it toggles again only after it has been turned face up.
constexpr int kMicrobitV1FaceDownMs = 300;
constexpr int kMicrobitV1FaceDownMilliG = 700;

// What the window says when the script does not fit into the board's memory.
constexpr std::string_view kMicrobitV1Unsupported =
    "this micro:bit V1 is not supported: the script does not fit into its free memory";

}  // namespace quorvex
