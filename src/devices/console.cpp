// SPDX-License-Identifier: GPL-3.0-or-later
#include "devices/console.h"

#include <fstream>
#include <iterator>
#include <vector>

#include "core/clock.h"
#include "devices/console_recognition.h"
#include "devices/phone/phone_script.h"
#include "serial/my_serial.h"
#include "serial/serial_exception.h"

namespace quorvex {

namespace {

constexpr size_t kMarkerLimit = 256;

// The window of the last bytes read ends with `marker`.
bool EndsWith(const std::string& window, std::string_view marker) {
  return window.size() >= marker.size() &&
         std::string_view(window).substr(window.size() - marker.size()) == marker;
}

}  // namespace

void Console::Write(std::string_view bytes) {
  try {
    serial.WriteBytes(bytes.data(), static_cast<int>(bytes.size()));
  } catch (const SerialException& e) {
    // The link may have gone while the device was spoken to: the bytes are lost, and the
    // controller learns of the end from the link itself.
    if (diag) {
      char text[256];
      e.FormatErrorText(text, sizeof text);
      diag->Report(DiagLevel::kWarning, std::string("cannot write to the port: ") + text);
    }
  }
}

void Console::SendChar(uint8_t byte) {
  Write(std::string_view(reinterpret_cast<const char*>(&byte), 1));
}

int Console::SendCommand(std::string_view text) {
  if (!session.connected.load()) return -1;
  if (!text.empty()) Write(text);
  SendChar('\r');
  return 0;
}

bool Console::WaitForReply(std::string_view marker, std::string* transcript, int byte_timeout_ms) {
  if (marker.size() > kMarkerLimit) marker = marker.substr(0, kMarkerLimit);
  // The script's own thread prints samples while the console answers (right after a resume):
  // a sample line that falls inside the reply is no part of it. The window keeps the current
  // line whole so that such a line can be taken out again.
  std::string window;
  size_t line_start = 0;  // where the window's last line begins
  const uint32_t start = serial.clock().Ticks();
  while (!EndsWith(window, marker)) {
    if (serial.clock().Ticks() - start >= reply_limit_ms) return false;
    const int byte = serial.rx.ReadChar(byte_timeout_ms);
    if (byte < 0) return false;
    window.push_back(static_cast<char>(byte));
    if (transcript && transcript->size() < kTranscriptLimit) {
      transcript->push_back(static_cast<char>(byte));
    }
    if (byte == '\n') {
      const std::string_view line = std::string_view(window).substr(line_start);
      if (line.starts_with("a ") && CountSampleLines(line) == 1) window.erase(line_start);
      line_start = window.size();
    }
    if (window.size() > marker.size() + kMarkerLimit) {
      const size_t cut = window.size() - marker.size();
      window.erase(0, cut);
      line_start = line_start > cut ? line_start - cut : 0;
    }
  }
  return true;
}

std::string LastErrorLine(std::string_view transcript) {
  std::string last;
  size_t begin = 0;
  while (begin < transcript.size()) {
    size_t end = transcript.find('\n', begin);
    if (end == std::string_view::npos) end = transcript.size();
    std::string_view line = transcript.substr(begin, end - begin);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.remove_suffix(1);
    if (line.find("Error") != std::string_view::npos && line.find(':') != std::string_view::npos) {
      last = std::string(line);
    }
    begin = end + 1;
  }
  return last;
}

ScriptStart Console::StartPhoneScript() {
  session.paused = true;
  const std::string_view script = PhoneScript();
  Write(script);
  SendCommand("start()");
  SendCommand("rot=" + std::to_string(session.rotation));
  SendCommand(session.lock_rotation ? "lock_rot=1" : "lock_rot=0");
  SendCommand(kBarrier);
  std::string transcript;
  ScriptStart result;
  // A console that answers the barrier with an error instead of its reply has not run the
  // script; its last error says why (earlier ones can be the script's own optional imports).
  result.started = WaitForReply(kBarrierReply, &transcript, kUploadByteTimeout);
  if (!result.started) {
    result.answer = LastErrorLine(transcript);
    const size_t barrier = transcript.rfind(kBarrier);
    result.refused =
        !result.answer.empty() ||
        (barrier != std::string::npos && transcript.find(">>> ", barrier) != std::string::npos);
  }
  session.console_passthrough = !result.started;
  session.started = result.started;
  return result;
}

bool Console::ScriptRuns() {
  return SendCommand(kScriptProbe) == 0 && WaitForReply(kBarrierReply);
}

void Console::StopScript() {
  SendCommand("stop()");
  session.paused = true;
  session.started = false;
}

bool Console::SendFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return false;
  const std::vector<char> bytes{std::istreambuf_iterator<char>(file), {}};
  for (const char byte : bytes) SendChar(static_cast<uint8_t>(byte));
  return true;
}

bool Console::DeveloperStart(const std::string& script_path,
                             const std::function<void(char)>& memo) {
  session.started = !session.started.load();
  session.paused = session.paused.load() && session.connected.load() != 0;
  if (session.started.load() && !session.paused.load()) {
    SendFile(script_path);
    SendCommand("start()");
    SendCommand(kBarrier);
    std::string window;
    const uint32_t start = serial.clock().Ticks();
    while (!EndsWith(window, kBarrierReply) && serial.clock().Ticks() - start < reply_limit_ms) {
      const int byte = serial.rx.ReadChar(kReplyByteTimeout);
      if (byte < 0) break;
      window.push_back(static_cast<char>(byte));
      if (window.size() > kBarrierReply.size()) window.erase(0, 1);
      if (memo) memo(static_cast<char>(byte));
    }
  } else {
    SendCommand("stop()");
  }
  session.console_passthrough = session.paused.load();
  return !session.paused.load();
}

void Console::ConsoleMemoKey(uint8_t key) {
  if (session.connected.load() && session.console_passthrough) SendChar(key);
}

}  // namespace quorvex
