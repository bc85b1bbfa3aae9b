// SPDX-License-Identifier: GPL-3.0-or-later
#include "devices/wire_grammar.h"

#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <string>

#include "devices/console_recognition.h"
#include "devices/stream_reader.h"
#include "support/silent_tone.h"

namespace quorvex {

namespace {

// What a reader fed `line` alone, right after a message, made of it: the sample it took, if any.
std::optional<XYZ> ReaderSample(const std::string& line) {
  Session session;
  session.connected = 1;
  session.started = true;
  session.mode = 2;  // no sign changes
  SilentTone tone;
  StreamReader reader{session, tone};
  reader.Feed(reinterpret_cast<const uint8_t*>(line.data()), line.size());
  if (reader.samples == 0) return std::nullopt;
  return session.acc;
}

std::string Digits(size_t count) {
  return std::string(count, '7');
}

struct SampleCase {
  std::string line;
  WireFraming framing;       // the recogniser's judgement of the line
  std::optional<XYZ> taken;  // what the reader takes from it
};

TEST(WireGrammarTest, ASampleLineIsJudgedExactlyAndReadForgivingly) {
  constexpr int32_t kMax = INT32_MAX;
  constexpr int32_t kMin = INT32_MIN;
  const std::string body_143 = " 1 2 " + Digits(143 - 5);
  const SampleCase cases[] = {
      // well formed
      {"a 1 2 3\r\n", WireFraming::kComplete, XYZ{1, 2, 3}},
      {"a 1 2 3\n", WireFraming::kComplete, XYZ{1, 2, 3}},
      {"a -1 -20 -300\r\n", WireFraming::kComplete, XYZ{-1, -20, -300}},
      {"a 0 0 0\r\n", WireFraming::kComplete, XYZ{0, 0, 0}},
      {"a 007 -0 10\r\n", WireFraming::kComplete, XYZ{7, 0, 10}},
      // overflow stops at the limits of 32 bits
      {"a 2147483647 -2147483648 0\r\n", WireFraming::kComplete, XYZ{kMax, kMin, 0}},
      {"a 2147483648 -2147483649 0\r\n", WireFraming::kComplete, XYZ{kMax, kMin, 0}},
      {"a 99999999999999999999 -99999999999999999999 1\r\n", WireFraming::kComplete,
       XYZ{kMax, kMin, 1}},
      // garbled in passing: broken for the recogniser, still read by the reader
      {"a 1 2 3 \r\n", WireFraming::kBroken, XYZ{1, 2, 3}},
      {"a 1 2 3\r\r\n", WireFraming::kBroken, XYZ{1, 2, 3}},
      {"a  1 2 3\r\n", WireFraming::kBroken, XYZ{1, 2, 3}},
      {"a1 2 3\r\n", WireFraming::kBroken, XYZ{1, 2, 3}},
      {"a 1 2\r\n", WireFraming::kBroken, XYZ{1, 2, 0}},
      {"a\r\n", WireFraming::kBroken, XYZ{0, 0, 0}},
      {"a 1 2 3 4\r\n", WireFraming::kBroken, XYZ{1, 2, 3}},
      {"a 1x2 3\r\n", WireFraming::kBroken, XYZ{12, 3, 0}},
      {"a 1.5 2 3\r\n", WireFraming::kBroken, XYZ{15, 2, 3}},
      {"a +1 2 3\r\n", WireFraming::kBroken, XYZ{1, 2, 3}},
      {"a - 1 2\r\n", WireFraming::kBroken, XYZ{0, 0, 0}},
      {"a 1 --2 3\r\n", WireFraming::kBroken, XYZ{1, 0, 0}},
      // the longest line the reader waits for, and one byte more
      {"a" + body_143 + "\n", WireFraming::kComplete, XYZ{1, 2, kMax}},
      {"a" + body_143 + "7\n", WireFraming::kComplete, std::nullopt},
      // not finished yet
      {"a 1 2 3", WireFraming::kUnfinished, std::nullopt},
      {"a 1 2 3\r", WireFraming::kUnfinished, std::nullopt},
  };
  for (const SampleCase& c : cases) {
    SCOPED_TRACE(Escaped(c.line, 200));
    EXPECT_EQ(NextMessage(c.line, 0).framing, c.framing);
    if (c.framing == WireFraming::kComplete) {
      EXPECT_EQ(NextMessage(c.line, 0).end, c.line.size());
    }
    EXPECT_EQ(NextMessage(c.line, 0).lead, WireLead::kSample);
    EXPECT_EQ(ReaderSample(c.line), c.taken);
    if (c.taken) {
      std::string body = c.line.substr(1, c.line.size() - 2);
      EXPECT_EQ(SampleValues(body), *c.taken);
    }
  }
}

struct MessageCase {
  std::string bytes;
  WireLead lead;
  WireFraming framing;
  size_t end;
};

TEST(WireGrammarTest, KeyAndPauseMessagesHaveAFixedLength) {
  const MessageCase cases[] = {
      {std::string("k\x05\r\n"), WireLead::kKeyDown, WireFraming::kComplete, 4},
      {std::string("K\x05\r\n"), WireLead::kKeyUp, WireFraming::kComplete, 4},
      // the code is any byte, a line feed or a NUL too
      {std::string("k\n\r\n"), WireLead::kKeyDown, WireFraming::kComplete, 4},
      {std::string("K\0\r\n", 4), WireLead::kKeyUp, WireFraming::kComplete, 4},
      {std::string("k\x05\r\na 1 2 3\r\n"), WireLead::kKeyDown, WireFraming::kComplete, 4},
      {std::string("k\x05\n"), WireLead::kKeyDown, WireFraming::kUnfinished, 0},
      {std::string("k\x05\n\n"), WireLead::kKeyDown, WireFraming::kBroken, 0},
      {std::string("k"), WireLead::kKeyDown, WireFraming::kUnfinished, 0},
      {std::string("?\r\n"), WireLead::kPause, WireFraming::kComplete, 3},
      {std::string("?\n"), WireLead::kPause, WireFraming::kUnfinished, 0},
      {std::string("? \r\n"), WireLead::kPause, WireFraming::kBroken, 0},
      {std::string("?\n\r"), WireLead::kPause, WireFraming::kBroken, 0},
      {std::string(">>> "), WireLead::kNone, WireFraming::kBroken, 0},
      {std::string("A 1 2 3\r\n"), WireLead::kNone, WireFraming::kBroken, 0},
      {std::string("\r\n"), WireLead::kNone, WireFraming::kBroken, 0},
  };
  for (const MessageCase& c : cases) {
    SCOPED_TRACE(Escaped(c.bytes));
    const WireMessage message = NextMessage(c.bytes, 0);
    EXPECT_EQ(message.lead, c.lead);
    EXPECT_EQ(message.framing, c.framing);
    if (c.framing == WireFraming::kComplete) {
      EXPECT_EQ(message.end, c.end);
    }
  }
}

TEST(WireGrammarTest, TheReaderTakesKeysAndPausesAsTheGrammarFramesThem) {
  // A key's line end is skipped whatever its two bytes are, so the sample after it is read.
  for (const std::string line_end : {"\r\n", "xy", "\n\n"}) {
    SCOPED_TRACE(Escaped(line_end));
    Session session;
    session.connected = 1;
    session.started = true;
    SilentTone tone;
    StreamReader reader{session, tone};
    const std::string bytes = "k\x0f" + line_end + "a 4 5 6\n?" + line_end;
    reader.Feed(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    EXPECT_EQ(reader.messages, 3u);
    EXPECT_EQ(reader.samples, 1u);
    EXPECT_TRUE(session.paused.load());
    Held lock(session.key_down_queue);
    ASSERT_EQ(session.key_down_queue.value.size(), 1u);
    EXPECT_EQ(session.key_down_queue.value.front(), 0x0f);
  }
}

}  // namespace

}  // namespace quorvex
