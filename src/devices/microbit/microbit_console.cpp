// SPDX-License-Identifier: GPL-3.0-or-later
#include "devices/microbit/microbit_console.h"

#include <span>
#include <string>
#include <string_view>

#include "core/clock.h"
#include "devices/console_recognition.h"
#include "devices/microbit/microbit_script.h"
#include "devices/microbit/microbit_v1_script.h"
#include "devices/phone/pause_controls.h"
#include "serial/my_serial.h"
#include "serial/serial_exception.h"

namespace quorvex {

namespace {

constexpr std::string_view kNoPlatformAnswer = "no answer to sys.platform";
constexpr std::string_view kRestarted =
    "the micro:bit restarted during the upload; it gets the script again";

// The banner that MicroPython prints as it starts: at a reset of the board behind its port,
// which stays open, and when the raw REPL is left, never while a script is pasted into it.
bool ShowsStart(std::string_view transcript) {
  return transcript.find("MicroPython v") != std::string_view::npos &&
         transcript.find("Type \"help()\" for more information.") != std::string_view::npos;
}

// What the board sent since it was last read, without waiting.
std::string Arrived(Console& console) {
  std::string bytes;
  for (int byte = console.serial.rx.ReadChar(0); byte >= 0; byte = console.serial.rx.ReadChar(0)) {
    bytes.push_back(static_cast<char>(byte));
  }
  return bytes;
}

// The interrupt's answer (prompts, perhaps a traceback) has ended by then.
constexpr int kInterruptQuietMs = 200;

void Drain(Console& console, int quiet_ms) {
  while (console.serial.rx.ReadChar(quiet_ms) >= 0) {
  }
}

// WaitForReply that goes on through silences until reply_limit_ms: a board that was typed the
// phone's script before (the search's first guess) may still be reading it, and falls silent
// while it works through it, before it reaches what follows.
bool WaitThroughPauses(Console& console, std::string_view marker, std::string* transcript) {
  const uint32_t start = console.serial.clock().Ticks();
  while (!console.WaitForReply(marker, transcript)) {
    if (console.serial.LinkLost() ||
        console.serial.clock().Ticks() - start >= console.reply_limit_ms)
      return false;
  }
  return true;
}

// The raw REPL's answer to a piece run, up to kMicrobitRawDone; false, without waiting out the
// silence after it, at the prompt of a board that restarted meanwhile.
bool WaitForRun(Console& console, std::string* transcript) {
  constexpr size_t kLongest = 64 * 1024;  // more is no answer of the raw REPL
  const uint32_t start = console.serial.clock().Ticks();
  while (!transcript->ends_with(kMicrobitRawDone)) {
    if (transcript->ends_with(kMicrobitPrompt) && ShowsStart(*transcript)) return false;
    if (transcript->size() > kLongest ||
        console.serial.clock().Ticks() - start >= console.reply_limit_ms) {
      return false;
    }
    const int byte = console.serial.rx.ReadChar(Console::kUploadByteTimeout);
    if (byte < 0) return false;
    transcript->push_back(static_cast<char>(byte));
  }
  return true;
}

// The command and the barrier after it: true once the script has taken it.
bool CommandAndSync(Console& console, std::string_view command) {
  console.SendCommand(command);
  console.SendCommand(kMicrobitSync);
  return console.WaitForReply(kMicrobitSyncReply);
}

// The line printed after the echo of the platform query, for a board that is not a micro:bit.
std::string PlatformAnswer(const std::string& transcript) {
  const std::string error = LastErrorLine(transcript);
  if (!error.empty()) return error;
  const size_t echo = transcript.find(kMicrobitPlatformQuery);
  std::string_view rest = transcript;
  if (echo != std::string::npos) rest.remove_prefix(echo + kMicrobitPlatformQuery.size());
  while (rest.starts_with("\r") || rest.starts_with("\n")) rest.remove_prefix(1);
  const std::string_view platform = rest.substr(0, rest.find_first_of("\r\n"));
  if (platform.empty()) return std::string(kNoPlatformAnswer);
  return "not a micro:bit: sys.platform is " + Escaped(platform);
}

std::string_view ModeKeys(ModeKind mode) {
  return mode == ModeKind::kLfsMouse ? kMicrobitLfsKeys : kMicrobitMouseKeys;
}

// Whether the board is a v1: its chip, in the line after the echo of the machine query. A board
// that cannot answer it is taken for a v2, as before the query.
bool IsV1(Console& console) {
  std::string transcript;
  console.SendCommand(kMicrobitMachineQuery);
  console.WaitForReply(kMicrobitPrompt, &transcript);
  return transcript.find(kMicrobitV1Chip) != std::string::npos;
}

// Each piece compiled and run on its own through the raw REPL; empty once all were, else why
// not, with `refused` set where the board answered with an error. The prompt is back either way.
std::string Upload(Console& console, std::span<const std::string_view> pieces, bool* refused) {
  console.Write(kMicrobitEnterRawRepl);
  if (!console.WaitForReply(kMicrobitRawReplReady)) return "no raw REPL";
  std::string failure;
  for (const std::string_view piece : pieces) {
    // The raw REPL says nothing until the piece is run: what comes meanwhile is a board that
    // restarted and now echoes, or runs, what it is typed. It is typed no more.
    std::string unasked;
    for (size_t at = 0; at < piece.size() && unasked.empty(); at += kMicrobitUploadPiece) {
      // A link that ended is noticed at once, not after the whole script went nowhere.
      if (console.serial.LinkLost()) return "the link was lost";
      console.Write(piece.substr(at, kMicrobitUploadPiece));
      console.serial.clock().Sleep(kMicrobitUploadPauseMs);
      unasked = Arrived(console);
    }
    std::string transcript = unasked;
    if (unasked.empty()) console.Write(kMicrobitRawExecute);
    if (!unasked.empty() || !WaitForRun(console, &transcript)) {
      if (ShowsStart(transcript)) {
        if (!transcript.ends_with(kMicrobitPrompt)) console.WaitForReply(kMicrobitPrompt);
        return std::string(kRestarted);
      }
      failure = LastErrorLine(transcript);
      *refused = !failure.empty();
      if (failure.empty()) failure = "the script was not defined";
      break;
    }
  }
  console.Write(kMicrobitLeaveRawRepl);
  console.WaitForReply(kMicrobitPrompt);
  return failure;
}

ScriptStart Failed(Session& session, std::string answer, bool refused = false) {
  session.started = false;
  session.console_passthrough = true;
  return {false, std::move(answer), refused};
}

}  // namespace

ScriptStart StartMicrobitScript(Session& session, Console& console) {
  session.paused = true;
  console.Write(kMicrobitInterrupt);
  Drain(console, kInterruptQuietMs);

  std::string transcript;
  console.SendCommand(kMicrobitPlatformQuery);
  if (!WaitThroughPauses(console, std::string(kMicrobitPlatformQuery) + "\r\n", &transcript) ||
      !console.WaitForReply(kMicrobitPrompt, &transcript) ||
      !transcript.ends_with(kMicrobitPlatformReply)) {
    if (ShowsStart(transcript)) return Failed(session, std::string(kRestarted));
    const std::string answer = PlatformAnswer(transcript);
    return Failed(session, answer, answer != kNoPlatformAnswer);
  }

  using Pieces = std::span<const std::string_view>;
  const std::string_view v2[] = {MicrobitScript()};
  const bool v1 = IsV1(console);
  bool refused = false;
  std::string failure =
      Upload(console, v1 ? Pieces(MicrobitV1ScriptPieces()) : Pieces(v2), &refused);
  if (v1 && failure.find("MemoryError") != std::string::npos) {
    failure = kMicrobitV1Unsupported;
  }
  if (!failure.empty()) return Failed(session, failure, refused);

  console.SendCommand(kMicrobitStart);
  if (!console.WaitForReply(kMicrobitStartReply)) return Failed(session, "run() did not start");
  console.SendCommand(std::string(kMicrobitRotation) + std::to_string(session.rotation));
  console.SendCommand(ModeKeys(KindOfMode(session.mode.load())));
  console.SendCommand(kMicrobitSync);
  if (!console.WaitForReply(kMicrobitSyncReply)) return Failed(session, "no reply to sync");
  session.console_passthrough = false;
  session.started = true;
  return {true, ""};
}

void StopMicrobitScript(Session& session, Console& console) {
  console.Write(kMicrobitStop);
  console.WaitForReply(kMicrobitStopReply);
  session.paused = true;
  session.started = false;
}

void ToggleMicrobitPause(Session& session, Console& console, TonePlayer& tone) {
  if (!session.connected.load()) return;
  const bool resume = session.paused.load();
  CommandAndSync(console, resume ? kMicrobitResume : kMicrobitPause);
  session.paused = !resume;
  if (session.sound.load()) tone.Beep(resume ? 1000 : 300, 30);
}

void SendMicrobitPauseKeyChoice(Session& session, Console& console, int item) {
  if (!session.started.load()) return;
  CommandAndSync(console, std::string(kMicrobitPauseKey) + std::to_string(PauseKeyScanCode(item)));
}

void SetMicrobitRotation(Session& session, Console& console, int32_t degrees) {
  session.rotation = degrees;
  if (session.started.load()) {
    console.SendCommand(std::string(kMicrobitRotation) + std::to_string(degrees));
  }
}

void SendMicrobitModeKeys(Session& session, Console& console, ModeKind mode) {
  if (!session.started.load()) return;
  console.SendCommand(ModeKeys(mode));
}

}  // namespace quorvex
