// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The console protocol with the phone: commands are typed as text and a carriage return, and the
// program waits for a marker in what the console sends back (its echo, the lines printed, the
// prompt ">>> "). Every operation runs on the session controller's thread and blocks it while it
// waits.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "core/diagnostics.h"
#include "core/session.h"

namespace quorvex {

class MySerial;

struct ScriptStart {
  bool started = false;
  std::string answer;  // what the console said instead: its last error line, or empty
  // The console answered, but not as the script does (an error, another platform, a prompt
  // without the barrier's reply); false when it fell silent or the link ended, as a device
  // that restarts behind its link does.
  bool refused = false;
};

// The last line of a console transcript that reports a Python error, without its line end.
std::string LastErrorLine(std::string_view transcript);

struct Console {
  static constexpr size_t kTranscriptLimit = 65536;
  static constexpr int kReplyByteTimeout = 700;  // silence that ends a wait for a reply
  // Silence that ends the wait for the upload's barrier: a console busy compiling the script
  // (a loaded machine, a slow board) may pause longer than between the bytes of one reply.
  static constexpr int kUploadByteTimeout = 3000;
  static constexpr std::string_view kBarrier = "print 'kupa'";
  static constexpr std::string_view kBarrierReply = "kupa\r\n>>> ";
  // The barrier behind a name that only the running script defines: a bare console (one that
  // restarted behind the link) answers with a NameError instead of the barrier's reply.
  static constexpr std::string_view kScriptProbe = "goo; print 'kupa'";

  Console(Session& session, MySerial& serial) : session(session), serial(serial) {}

  Session& session;
  MySerial& serial;
  Diagnostics* diag = nullptr;  // where a failed write is reported; null: nowhere
  static constexpr uint32_t kReplyLimitMs = 10000;
  // Longest wait for one reply, so that a phone that keeps sending without ever forming the
  // marker cannot hold the controller.
  uint32_t reply_limit_ms = kReplyLimitMs;

  // Writes the bytes, whatever the session state; a write to a closed link is lost (and
  // reported).
  void Write(std::string_view bytes);
  // Writes one byte, whatever the session state; a write to a closed link is lost.
  void SendChar(uint8_t byte);
  // Types `text` and a carriage return: 0, or -1 with nothing sent when not connected.
  int SendCommand(std::string_view text);
  // Reads until the last bytes read equal `marker` (at most 256 bytes), a read times out, or
  // reply_limit_ms has passed; true when the marker came. With `transcript`, what was read is
  // appended to it (at most kTranscriptLimit bytes).
  bool WaitForReply(std::string_view marker, std::string* transcript = nullptr,
                    int byte_timeout_ms = kReplyByteTimeout);
  // Uploads the phone script, starts it paused, and sends the rotation and the lock. Started
  // only when the console answered the barrier; otherwise `answer` says what it sent instead.
  ScriptStart StartPhoneScript();
  void StopScript();
  // Whether the console still runs the phone script (kScriptProbe).
  bool ScriptRuns();

  // The hidden developer controls.
  // "Start": toggles `started`; when it starts, uploads `script_path`, starts it and copies the
  // console's reply to `memo`. Returns whether the stream timer is to run.
  bool DeveloperStart(const std::string& script_path, const std::function<void(char)>& memo);
  // "Test": sends a file byte by byte; a file that cannot be opened sends nothing.
  bool SendFile(const std::string& path);
  // A key typed into the hidden console memo.
  void ConsoleMemoKey(uint8_t key);
};

}  // namespace quorvex
