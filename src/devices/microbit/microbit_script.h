// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The BBC micro:bit v2 as a motion controller: the MicroPython script that the program uploads
// through the board's REPL, and the bytes of the conversation with it.
//
// The script prints the phone script's stream, so the stream reader reads it unchanged:
// "a X Y Z" samples in the phone's units and orientation, "k"/"K" and one byte for a phone key
// going down/up, and "?" whenever it pauses; every line ends with CR LF. Its definitions alone
// are uploaded; typing kMicrobitStart at the prompt runs its loop, which starts paused and then,
// every 25 ms (40 samples a second, as the phone), reads the PC's commands from the serial line
// without waiting for them, reads the buttons and, while running, prints a sample and the key
// lines. While the loop runs there is no REPL: the commands below are read by the script, never
// echoed, and take effect before the next sample; a command the script does not know (the
// phone's "lock_rot=", say: the board has no rotation sensor) is ignored.
//
// The display shows the state, as the phone's screen does: two bars while paused, a "play"
// triangle while running, nothing once the script has stopped.

#include <cstddef>
#include <string_view>

namespace quorvex {

// The script: Python 3 source with line-feed ends, for the raw REPL (which takes it whole, so
// blank lines inside blocks do no harm).
std::string_view MicrobitScript();

// ---- Upload, through the raw REPL.
// 1. Send kMicrobitInterrupt: ends any program still running (an earlier session's loop); the
//    board answers with prompts.
// 2. Send kMicrobitEnterRawRepl; wait for kMicrobitRawReplReady.
// 3. Send the script in pieces of kMicrobitUploadPiece bytes, kMicrobitUploadPauseMs apart, so
//    that the board's small receive buffer keeps up; then kMicrobitRawExecute.
// 4. Wait for kMicrobitRawDone: "OK", no output, no error. On a failure the board sends "OK",
//    then "\x04", the error text (a traceback), "\x04>" instead.
// 5. Send kMicrobitLeaveRawRepl; the board prints its banner and the prompt kMicrobitPrompt.
constexpr std::string_view kMicrobitInterrupt = "\r\x03\x03";
constexpr std::string_view kMicrobitEnterRawRepl = "\r\x01";
constexpr std::string_view kMicrobitRawReplReady = "raw REPL; CTRL-B to exit\r\n>";
constexpr std::size_t kMicrobitUploadPiece = 256;
constexpr int kMicrobitUploadPauseMs = 10;
constexpr std::string_view kMicrobitRawExecute = "\x04";
constexpr std::string_view kMicrobitRawDone = "OK\x04\x04>";
constexpr std::string_view kMicrobitLeaveRawRepl = "\x02";
constexpr std::string_view kMicrobitPrompt = "\r\n>>> ";

// ---- Recognition, at the prompt: whether the console is a micro:bit's MicroPython. Typed with
// a CR; the reply ends with kMicrobitPlatformReply only there (the echo ends "platform)\r\n").
constexpr std::string_view kMicrobitPlatformQuery = "import sys;print(sys.platform)";
constexpr std::string_view kMicrobitPlatformReply = "\nmicrobit\r\n>>> ";

// ---- Running. Each command is its text and one CR, as Console::SendCommand types it.
// Start, at the prompt: echoed, then the loop prints its pause notice.
constexpr std::string_view kMicrobitStart = "run()";
constexpr std::string_view kMicrobitStartReply = "run()\r\n?\r\n";
// While the loop runs. Resume and pause are the phone's texts; pausing prints "?".
constexpr std::string_view kMicrobitResume = "pause(1)";
constexpr std::string_view kMicrobitPause = "pause(0)";
// The rotation in degrees (0, 90, 180, 270; 90 at the start), followed by the number, as the
// phone's "rot=". It turns the samples as the phone's script does.
constexpr std::string_view kMicrobitRotation = "rot=";
// The phone key (scan code) that toggles the pause on the board instead of being sent, as the
// phone's "pause_key=": a button whose key it is pauses too; 302 ("Keyboard") leaves every
// button a key. The logo pauses and resumes whatever the choice.
constexpr std::string_view kMicrobitPauseKey = "pause_key=";
// The phone keys of A, B and A+B, three scan codes after "keys=", comma-separated.
// Held keys are released first. With A+B 0, A and B are keys of their own that can be held
// together; otherwise a lone button waits 80 ms for the other before its key goes down.
constexpr std::string_view kMicrobitKeys = "keys=";
// For the Mouse mode (the start): A SELECT (left click), B '3' (right click), A+B '1' (middle
// click).
constexpr std::string_view kMicrobitMouseKeys = "keys=167,51,49";
// For the LFS mouse mode: A '1' (holds the throttle), B '4' (holds the brake), both at once
// allowed.
constexpr std::string_view kMicrobitLfsKeys = "keys=49,52,0";
// The barrier: every command sent before it has taken effect once its reply has come. The
// reply cannot be mistaken for the echo of "sync" at a prompt.
constexpr std::string_view kMicrobitSync = "sync";
constexpr std::string_view kMicrobitSyncReply = "synced\r\n";
// Stop: Ctrl-C, sent alone, without a CR. Held keys go up, the display clears, the prompt
// comes back.
constexpr std::string_view kMicrobitStop = "\x03";
constexpr std::string_view kMicrobitStopReply = ">>> ";

// ---- The phone keys of the buttons at the start (kMicrobitMouseKeys).
constexpr int kMicrobitButtonAKey = 167;   // SELECT
constexpr int kMicrobitButtonBKey = 51;    // '3'
constexpr int kMicrobitButtonsABKey = 49;  // '1'

// ---- Scale. The script sends the phone's units; nothing is left to scale on the PC. The
// phone's accelerometer counted 18 mg a step (8 bits over +-2.3 g) and its script multiplied by
// 5.2, so one phone unit is 18 / 5.2 mg and 1 g reads about 289 (the phone lying flat reads
// close to -287). The micro:bit counts milli-g (+-2000 at its 2 g range), so
// phone = milli-g * 5.2 / 18 = milli-g * 13 / 45, truncated toward zero: 1 g gives 288, the
// full range +-577. Axes: the logo end is the phone's top, the display its screen, so
// data_1 = -y, data_2 = -x, data_3 = z before the rotation; at the rotation 90 a tilt to the
// right moves the Mouse mode's pointer right and a tilt away from the user moves it up.
constexpr int kMicrobitScaleNumerator = 13;
constexpr int kMicrobitScaleDenominator = 45;

}  // namespace quorvex
