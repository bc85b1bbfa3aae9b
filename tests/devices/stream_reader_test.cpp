// SPDX-License-Identifier: GPL-3.0-or-later
#include "devices/stream_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/recording_tone.h"

namespace quorvex {

namespace {

struct StreamReaderTest : ::testing::Test {
  Session session;
  RecordingTone tone;
  StreamReader reader{session, tone};
  int processor_runs[2] = {0, 0};
  int stops = 0;
  int queued = 0;
  std::string label;
  int label_changes = 0;
  std::vector<std::string> diagnostics;
  std::vector<std::pair<int, bool>> keys_seen;

  void SetUp() override {
    session.connected = 1;
    session.started = true;
    reader.hooks.mode_processor[0] = [this] { ++processor_runs[0]; };
    reader.hooks.mode_processor[1] = [this] { ++processor_runs[1]; };
    reader.hooks.stop_script = [this] {
      ++stops;
      session.paused = true;
      session.started = false;
    };
    reader.hooks.set_sample_label = [this](const std::string& text) {
      label = text;
      ++label_changes;
    };
    reader.hooks.diagnostic = [this](const std::string& text) { diagnostics.push_back(text); };
    reader.hooks.key_seen = [this](int code, bool down) { keys_seen.emplace_back(code, down); };
    reader.hooks.queued = [this] { ++queued; };
  }
  // One wake of the controller: the bytes that arrived since the last one.
  void Feed(const std::string& bytes) {
    reader.Feed(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  }
  size_t Queued() {
    Held lock(session.acc_queue);
    EXPECT_EQ(session.acc_queue.value.size(), session.acc_delta_queue.value.size());
    return session.acc_queue.value.size();
  }
  XYZ PopSample() {
    Held lock(session.acc_queue);
    XYZ s = session.acc_queue.value.front();
    session.acc_queue.value.pop();
    session.acc_delta_queue.value.pop();
    return s;
  }
  std::vector<int> Keys(bool down) {
    Held lock(session.key_down_queue);
    auto queue = (down ? session.key_down_queue : session.key_up_queue).value;
    std::vector<int> codes;
    for (; !queue.empty(); queue.pop()) codes.push_back(queue.front());
    return codes;
  }
};

TEST_F(StreamReaderTest, SampleSignsFollowTheMouseModeRotation) {
  struct Case {
    int mode;
    bool rotate_x, rotate_y;
    XYZ expected;
  } cases[] = {
      {1, true, true, {12, -5, 300}},  // other modes take the values unchanged
      {0, true, false, {-12, -5, 300}},
      {0, false, true, {12, 5, 300}},
      {0, false, false, {12, -5, 300}},
  };
  for (const Case& c : cases) {
    session.mode = c.mode;
    session.rotate_phoneX = c.rotate_x;
    session.rotate_phoneY = c.rotate_y;
    Feed("a 12 -5 300\r\n");
    EXPECT_EQ(session.acc, c.expected) << "mode " << c.mode;
    EXPECT_EQ(PopSample(), c.expected);
  }
}

TEST_F(StreamReaderTest, LettersAreDroppedBeforeTheNumbersAreRead) {
  session.mode = 1;
  Feed("a1x2 3 4\r\n");
  EXPECT_EQ(session.acc, (XYZ{12, 3, 4}));
}

TEST_F(StreamReaderTest, DeltaIsPreviousMinusLatest) {
  session.mode = 1;
  Feed("a 10 20 30\r\n");
  EXPECT_EQ(session.acc_delta, (XYZ{-10, -20, -30})) << "the first sample's delta";
  Feed("a 7 25 30\r\n");
  EXPECT_EQ(session.acc_delta, (XYZ{3, -5, 0}));
  Held lock(session.acc_queue);
  EXPECT_EQ(session.acc_delta_queue.value.back(), (XYZ{3, -5, 0}));
}

TEST_F(StreamReaderTest, AFloodOfSamplesLeavesTheNewestTwoInStep) {
  session.mode = 2;  // no processor of a built-in mode takes them
  std::string flood;
  for (int i = 1; i <= 50; ++i) flood += "a " + std::to_string(i) + " 0 0\r\n";
  Feed(flood);
  ASSERT_EQ(Queued(), 2u);
  EXPECT_EQ(session.acc_delta_queue.value.front(), (XYZ{-1, 0, 0}))
      << "the delta queue dropped the same samples";
  EXPECT_EQ(PopSample(), (XYZ{49, 0, 0}));
  EXPECT_EQ(PopSample(), (XYZ{50, 0, 0})) << "the newest is last";
  EXPECT_EQ(reader.samples, 50u);
  EXPECT_EQ(queued, 50) << "each push is announced, dropped or not";

  Feed("a 51 0 0\r\n");
  EXPECT_EQ(Queued(), 1u) << "nothing is dropped while the consumer keeps up";
}

TEST_F(StreamReaderTest, KeysAreNeverDropped) {
  std::string keys;
  for (int i = 0; i < 300; ++i)
    keys += std::string(i % 2 ? "K" : "k") + char('A' + i % 26) + "\r\n";
  Feed(keys + "a 1 2 3\r\n");
  const std::vector<int> down = Keys(true), up = Keys(false);
  ASSERT_EQ(down.size(), 150u);
  ASSERT_EQ(up.size(), 150u);
  for (int i = 0; i < 150; ++i) {
    EXPECT_EQ(down[i], 'A' + (2 * i) % 26) << i;
    EXPECT_EQ(up[i], 'A' + (2 * i + 1) % 26) << i;
  }
  EXPECT_EQ(keys_seen.size(), 300u);
  EXPECT_EQ(queued, 301);
  EXPECT_EQ(Queued(), 1u) << "the stream stays in step after the keys";
}

TEST_F(StreamReaderTest, ShortLinesAndHugeNumbersAreSafe) {
  session.mode = 1;
  Feed("a 5\r\n");
  EXPECT_EQ(session.acc, (XYZ{5, 0, 0})) << "missing numbers read as 0";
  Feed("a 99999999999 -99999999999 0\r\n");
  EXPECT_EQ(session.acc, (XYZ{2147483647, -2147483647 - 1, 0})) << "numbers saturate";
  EXPECT_TRUE(diagnostics.empty());
}

TEST_F(StreamReaderTest, ALineOf144BytesOrMoreIsDroppedWithADiagnostic) {
  session.mode = 1;
  struct Case {
    size_t length;  // bytes between the 'a' and the line feed, the "\r" included
    bool kept;
  } cases[] = {{143, true}, {144, false}, {1000, false}};
  for (const Case& c : cases) {
    diagnostics.clear();
    // Skipped characters pad the line, then a sample that must not be read from its tail.
    const std::string head = "a 1 2 3 ", tail = "a 9 9 9\r";
    const std::string line =
        head + std::string(c.length + 1 - head.size() - tail.size(), 'x') + tail;
    ASSERT_EQ(line.size(), c.length + 1);
    const uint64_t before = reader.samples;
    Feed(line + "\n");
    if (c.kept) {
      EXPECT_EQ(reader.samples, before + 1) << c.length;
      EXPECT_EQ(session.acc, (XYZ{1, 2, 3})) << c.length;
      EXPECT_TRUE(diagnostics.empty()) << c.length;
    } else {
      EXPECT_EQ(reader.samples, before) << c.length;
      EXPECT_EQ(diagnostics.size(), 1u) << c.length;
    }
    Feed("a 4 5 6\r\n");
    EXPECT_EQ(session.acc, (XYZ{4, 5, 6})) << "the next line is read, after " << c.length;
  }
  EXPECT_EQ(stops, 0);
}

TEST_F(StreamReaderTest, AnOverlongLineCutAcrossFeedsIsDroppedOnce) {
  session.mode = 1;
  Feed("a 1 2 3 " + std::string(200, '7'));
  EXPECT_EQ(diagnostics.size(), 1u) << "dropped without waiting for the line feed";
  Feed(std::string(200, '7'));
  Feed("\r\na 4 5 6\r\n");
  EXPECT_EQ(diagnostics.size(), 1u);
  EXPECT_EQ(reader.samples, 1u);
  EXPECT_EQ(session.acc, (XYZ{4, 5, 6}));
}

TEST_F(StreamReaderTest, AMessageCutBetweenTwoFeedsCompletesInTheLater) {
  session.mode = 1;
  const std::string stream = "a 12 -5 300\r\nk\xA7\r\n?\r\na 1 2 3\r\nK1\r\n";
  for (size_t cut = 0; cut <= stream.size(); ++cut) {
    Session s;
    s.mode = 1;
    StreamReader r{s, tone};
    r.Feed(reinterpret_cast<const uint8_t*>(stream.data()), cut);
    r.Feed(reinterpret_cast<const uint8_t*>(stream.data()) + cut, stream.size() - cut);
    EXPECT_EQ(r.messages, 5u) << "cut at " << cut;
    EXPECT_EQ(r.samples, 2u) << "cut at " << cut;
    EXPECT_EQ(s.acc, (XYZ{1, 2, 3})) << "cut at " << cut;
    EXPECT_FALSE(s.paused.load()) << "the sample after the notice resumes; cut at " << cut;
    ASSERT_EQ(s.key_down_queue.value.size(), 1u) << "cut at " << cut;
    EXPECT_EQ(s.key_down_queue.value.front(), 0xA7);
    ASSERT_EQ(s.key_up_queue.value.size(), 1u) << "cut at " << cut;
    EXPECT_EQ(s.key_up_queue.value.front(), '1');
  }
  tone.Take();

  // Byte by byte, too.
  for (char c : stream) Feed(std::string(1, c));
  EXPECT_EQ(reader.messages, 5u);
  EXPECT_EQ(session.acc, (XYZ{1, 2, 3}));
  EXPECT_EQ(processor_runs[1], 4) << "the processor runs once after each sample and key";
}

TEST_F(StreamReaderTest, SampleLabelChangesOnTheTwelfthSampleAndEveryTwelfthAfter) {
  session.mode = 1;
  for (int i = 1; i <= 36; ++i) {
    Feed("a " + std::to_string(i) + " -2 3\r\n");
    EXPECT_EQ(label_changes, i / 12) << "sample " << i;
    if (i == 12) {
      EXPECT_EQ(label, "Acc x: 12\nAcc y: -2\nAcc z: 3");  // the sample, on every axis
    }
  }
}

TEST_F(StreamReaderTest, KeyLinesReachTheirQueuesAndFreeTheKeyLock) {
  Feed("k\xA7\r\nK1\r\n");
  EXPECT_FALSE(session.key_down_queue.IsBusy());
  EXPECT_EQ(Keys(true), (std::vector<int>{167}));
  EXPECT_EQ(Keys(false), (std::vector<int>{'1'}));
  EXPECT_EQ(keys_seen, (std::vector<std::pair<int, bool>>{{167, true}, {'1', false}}));
  EXPECT_EQ(queued, 2);
}

TEST_F(StreamReaderTest, AKeyLineCutAfterItsLetterWaitsForItsCode) {
  Feed("k");
  EXPECT_FALSE(session.key_down_queue.IsBusy());
  EXPECT_TRUE(Keys(true).empty());
  Feed("a\r\n");
  EXPECT_EQ(Keys(true), (std::vector<int>{'a'})) << "the next byte is the code, whatever it is";
  EXPECT_EQ(reader.samples, 0u);
}

TEST_F(StreamReaderTest, StallPausesWithOneBeepAndASampleResumes) {
  session.mode = 1;
  reader.Stall();
  EXPECT_TRUE(session.paused.load());
  EXPECT_EQ(tone.Take(), (std::vector<RecordingTone::Tone>{{300, 30}}));
  reader.Stall();
  EXPECT_TRUE(tone.Take().empty()) << "a stall while paused stays silent";
  Feed("a 1 2 3\r\n");
  EXPECT_FALSE(session.paused.load());
  EXPECT_EQ(tone.Take(), (std::vector<RecordingTone::Tone>{{1000, 30}}));
  Feed("a 1 2 3\r\n");
  EXPECT_TRUE(tone.Take().empty()) << "only the first sample after a pause beeps";
  EXPECT_EQ(processor_runs[1], 2) << "a stall runs no processor";
}

TEST_F(StreamReaderTest, BeepsNeedSound) {
  session.sound = false;
  reader.Stall();
  EXPECT_TRUE(session.paused.load());
  Feed("a 1 2 3\r\n");
  EXPECT_FALSE(session.paused.load());
  EXPECT_TRUE(tone.Take().empty());
}

TEST_F(StreamReaderTest, PauseNoticeIsSilentAndAStallAfterItToo) {
  Feed("?\r\n");
  EXPECT_TRUE(session.paused.load());
  EXPECT_EQ(reader.messages, 1u) << "the notice is a valid message";
  reader.Stall();
  EXPECT_TRUE(tone.Take().empty());
  EXPECT_EQ(queued, 0);
}

TEST_F(StreamReaderTest, GarbageResynchronises) {
  session.mode = 1;
  Feed("NoneType error\r\na 1 2 3\r\na 4 5 6\r\n");
  // The scan stops at the "a" of the first sample and throws that sample away.
  EXPECT_EQ(Queued(), 1u);
  EXPECT_EQ(session.acc, (XYZ{4, 5, 6}));
  EXPECT_EQ(reader.messages, 1u) << "skipped bytes are no message";
  EXPECT_EQ(stops, 0);

  Feed("xyz?");
  EXPECT_FALSE(session.paused.load()) << "stopping at ? leaves the pause alone";
  Feed("a 7 8 9\r\n");
  EXPECT_EQ(session.acc, (XYZ{7, 8, 9})) << "the scan ended at the ?";
  Feed("xyz?\r\n");
  EXPECT_FALSE(session.paused.load());
  EXPECT_EQ(stops, 0);
}

TEST_F(StreamReaderTest, ThirtyTwoBytesWithoutASampleOrPauseStopTheScript) {
  Feed(std::string(31, 'x'));
  EXPECT_EQ(stops, 0) << "the first byte and 30 more";
  Feed("x");
  EXPECT_EQ(stops, 1);
  EXPECT_FALSE(session.started.load());
  EXPECT_TRUE(session.paused.load());
}

TEST_F(StreamReaderTest, UnreadableInputWithoutAStopHookPausesAndClearsStarted) {
  reader.hooks.stop_script = nullptr;
  Feed(std::string(32, '\0'));
  EXPECT_FALSE(session.started.load());
  EXPECT_TRUE(session.paused.load());
}

TEST_F(StreamReaderTest, ResetForgetsAMessageCutShort) {
  session.mode = 1;
  Feed("k");
  reader.Reset();
  Feed("a 1 2 3\r\n");
  EXPECT_TRUE(Keys(true).empty());
  EXPECT_EQ(session.acc, (XYZ{1, 2, 3}));
}

TEST_F(StreamReaderTest, UserModesRunNoProcessor) {
  session.mode = 2;
  Feed("a 1 2 3\r\nk1\r\n");
  EXPECT_EQ(processor_runs[0] + processor_runs[1], 0);
  EXPECT_EQ(Queued(), 1u);
  EXPECT_EQ(queued, 2);
}

}  // namespace

}  // namespace quorvex
