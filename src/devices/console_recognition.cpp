// SPDX-License-Identifier: GPL-3.0-or-later
#include "devices/console_recognition.h"

#include <cstdio>

namespace quorvex {

namespace {

constexpr std::string_view kPrompt = "\r\n>>> ";

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// " X Y Z" with three decimal integers, each with an optional minus.
bool IsSampleBody(std::string_view body) {
  for (int i = 0; i < 3; ++i) {
    if (body.empty() || body.front() != ' ') return false;
    body.remove_prefix(1);
    if (!body.empty() && body.front() == '-') body.remove_prefix(1);
    if (body.empty() || !IsDigit(body.front())) return false;
    while (!body.empty() && IsDigit(body.front())) body.remove_prefix(1);
  }
  return body.empty();
}

// Where the message starting at `at` ends (just past it), 0 when it breaks the format and
// `bytes.size() + 1` when it is not finished.
size_t MessageEnd(std::string_view bytes, size_t at) {
  const size_t unfinished = bytes.size() + 1;
  switch (bytes[at]) {
    case 'a': {
      const size_t lf = bytes.find('\n', at);
      if (lf == std::string_view::npos) return unfinished;
      std::string_view body = bytes.substr(at + 1, lf - at - 1);
      if (!body.empty() && body.back() == '\r') body.remove_suffix(1);
      return IsSampleBody(body) ? lf + 1 : 0;
    }
    case 'k':
    case 'K':  // the key's code may be any byte, even a line feed
      if (at + 4 > bytes.size()) return unfinished;
      return bytes.substr(at + 2, 2) == "\r\n" ? at + 4 : 0;
    case '?':
      if (at + 3 > bytes.size()) return unfinished;
      return bytes.substr(at + 1, 2) == "\r\n" ? at + 3 : 0;
    default:
      return 0;
  }
}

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
  if (!bytes.empty() && MessageEnd(bytes, 0) == 0) {
    // Joined mid-line: the stream starts after the first line feed.
    at = bytes.find('\n');
    if (at == std::string_view::npos) return 0;
    ++at;
  }
  int samples = 0;
  while (at < bytes.size()) {
    const size_t end = MessageEnd(bytes, at);
    if (end == 0) return -1;
    if (end > bytes.size()) break;
    if (bytes[at] == 'a') ++samples;
    at = end;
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
