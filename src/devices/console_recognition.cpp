// SPDX-License-Identifier: GPL-3.0-or-later
#include "devices/console_recognition.h"

#include <cstdio>

#include "devices/wire_grammar.h"

namespace quorvex {

namespace {

constexpr std::string_view kPrompt = "\r\n>>> ";

std::string BannerLine(std::string_view answer) {
  const size_t found = answer.find("MicroPython");
  if (found == std::string_view::npos) return {};
  const size_t start = answer.find_last_of("\r\n", found);
  const size_t from = start == std::string_view::npos ? 0 : start + 1;
  const size_t end = answer.find_first_of("\r\n", found);
  return std::string(answer.substr(from, end == std::string_view::npos ? end : end - from));
}

}  // namespace

int CountSampleLines(std::string_view bytes) {
  size_t at = 0;
  if (!bytes.empty() && NextMessage(bytes, 0).framing == WireFraming::kBroken) {
    // Joined mid-line: the stream starts after the first line feed.
    at = bytes.find('\n');
    if (at == std::string_view::npos) return 0;
    ++at;
  }
  int samples = 0;
  while (at < bytes.size()) {
    const WireMessage message = NextMessage(bytes, at);
    if (message.framing == WireFraming::kBroken) return -1;
    if (message.framing == WireFraming::kUnfinished) break;
    if (message.lead == WireLead::kSample) ++samples;
    at = message.end;
  }
  return samples;
}

std::string Escaped(std::string_view bytes, size_t limit) {
  std::string text;
  for (const char c : bytes.substr(0, limit)) {
    if (c == '\r') {
      text += "\\r";
    } else if (c == '\n') {
      text += "\\n";
    } else if (c == '\t') {
      text += "\\t";
    } else if (c == '\\') {
      text += "\\\\";
    } else if (c >= 0x20 && c < 0x7f) {
      text += c;
    } else {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02x", static_cast<unsigned char>(c));
      text += hex;
    }
  }
  return text;
}

bool StartsLikePrompt(const Recognition& answer) {
  return answer.excerpt.starts_with("\\r\\n>");
}

Recognition Recognise(std::string_view answer) {
  Recognition result;
  result.excerpt = Escaped(answer);
  result.prompt = answer.starts_with(kPrompt);
  result.banner = BannerLine(answer);
  if (answer.find_first_not_of(" \t\r\n") == std::string_view::npos) {
    // A terminal's echo of the carriage return (a console still starting) is no answer yet.
    result.kind = ConsoleKind::kSilent;
  } else if (!result.banner.empty()) {
    result.kind = ConsoleKind::kMicroPython;
  } else if (result.prompt) {
    result.kind = ConsoleKind::kPythonConsole;
  } else if (CountSampleLines(answer) > 0) {
    result.kind = ConsoleKind::kPlainStream;
  } else {
    result.kind = ConsoleKind::kUnknown;
  }
  return result;
}

}  // namespace quorvex
