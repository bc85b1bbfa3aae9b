// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The lines of the stream, the one wire format that every device sends:
//   "a X Y Z" LF     a sample: three decimal integers, each after one blank, with an optional '-';
//                    a CR may come before its LF
//   "k" CODE CR LF   a phone key went down; CODE is one byte, any value, even a line feed
//   "K" CODE CR LF   that key came up
//   "?" CR LF        the device paused itself
// Two readers take it. The recogniser judges a port by lines sent exactly so (NextMessage); the
// stream's reader forgives what a device may garble in passing: it reads a sample line up to its
// line feed from its digits, minus signs and blanks alone (SampleValues), and skips the two bytes
// after a key's code or a pause whatever they are.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/xyz.h"

namespace quorvex {

enum class WireLead { kNone, kSample, kKeyDown, kKeyUp, kPause };

// What the byte that starts a message announces; kNone for any other byte.
WireLead WireLeadOf(uint8_t byte);

// The bytes that close a key's or a pause's message, after its lead (and a key's code).
inline constexpr size_t kWireLineEndBytes = 2;
// The most bytes between a sample's "a" and its line feed that the reader waits for.
inline constexpr size_t kWireLongestSampleBody = 143;

// The sample's values from the bytes between its "a" and its line feed: only digits, '-' and
// blanks count; a number too large for 32 bits stops at the nearest limit; missing ones read 0.
XYZ SampleValues(std::string_view body);

// Whether `body` is exactly " X Y Z" (a CR before the line feed already taken off).
bool IsSampleBody(std::string_view body);

enum class WireFraming { kComplete, kUnfinished, kBroken };

struct WireMessage {
  WireFraming framing = WireFraming::kBroken;
  WireLead lead = WireLead::kNone;
  size_t end = 0;  // just past the message, when complete
};

// The message starting at `at` in `bytes` (at < size), judged exactly as the format says.
WireMessage NextMessage(std::string_view bytes, size_t at);

}  // namespace quorvex
