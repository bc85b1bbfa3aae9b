// SPDX-License-Identifier: GPL-3.0-or-later
#include "devices/wire_grammar.h"

#include <limits>

namespace quorvex {

namespace {

constexpr std::string_view kLineEnd = "\r\n";

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

bool CountsInSample(char c) {
  return IsDigit(c) || c == '-' || c == ' ';
}

int32_t Wrap(int64_t v) {
  return static_cast<int32_t>(static_cast<uint32_t>(v));
}

}  // namespace

WireLead WireLeadOf(uint8_t byte) {
  switch (byte) {
    case 'a':
      return WireLead::kSample;
    case 'k':
      return WireLead::kKeyDown;
    case 'K':
      return WireLead::kKeyUp;
    case '?':
      return WireLead::kPause;
    default:
      return WireLead::kNone;
  }
}

XYZ SampleValues(std::string_view body) {
  char text[kWireLongestSampleBody + 1];
  size_t kept = 0;
  for (const char c : body) {
    if (kept == kWireLongestSampleBody) break;
    if (CountsInSample(c)) text[kept++] = c;
  }
  const std::string_view t(text, kept);
  int32_t values[3] = {0, 0, 0};
  size_t p = 0;
  for (int32_t& value : values) {
    while (p < t.size() && t[p] == ' ') ++p;
    const bool negative = p < t.size() && t[p] == '-';
    if (negative) ++p;
    if (p == t.size() || !IsDigit(t[p])) break;
    int64_t magnitude = 0;
    for (; p < t.size() && IsDigit(t[p]); ++p) {
      if (magnitude <= std::numeric_limits<int32_t>::max())
        magnitude = magnitude * 10 + (t[p] - '0');
    }
    const int64_t limit = negative ? int64_t{1} << 31 : std::numeric_limits<int32_t>::max();
    if (magnitude > limit) magnitude = limit;
    value = Wrap(negative ? -magnitude : magnitude);
  }
  return {values[0], values[1], values[2]};
}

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

WireMessage NextMessage(std::string_view bytes, size_t at) {
  const WireLead lead = WireLeadOf(static_cast<uint8_t>(bytes[at]));
  // Where the fixed-length line end of a key or a pause starts.
  size_t line_end = at + 1;
  switch (lead) {
    case WireLead::kNone:
      return {WireFraming::kBroken, lead, 0};
    case WireLead::kSample: {
      const size_t lf = bytes.find('\n', at);
      if (lf == std::string_view::npos) return {WireFraming::kUnfinished, lead, 0};
      std::string_view body = bytes.substr(at + 1, lf - at - 1);
      if (body.ends_with('\r')) body.remove_suffix(1);
      if (!IsSampleBody(body)) return {WireFraming::kBroken, lead, 0};
      return {WireFraming::kComplete, lead, lf + 1};
    }
    case WireLead::kKeyDown:
    case WireLead::kKeyUp:
      line_end = at + 2;
      break;
    case WireLead::kPause:
      break;
  }
  if (line_end + kLineEnd.size() > bytes.size()) return {WireFraming::kUnfinished, lead, 0};
  if (bytes.substr(line_end, kLineEnd.size()) != kLineEnd) return {WireFraming::kBroken, lead, 0};
  return {WireFraming::kComplete, lead, line_end + kLineEnd.size()};
}

}  // namespace quorvex
