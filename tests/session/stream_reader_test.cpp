#include "session/stream_reader.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "support/fake_port.h"
#include "support/recording_tone.h"

namespace quorvex {

namespace {

struct StreamReaderTest : ::testing::Test {
  FakePort port;
  ReceiveBuffer rx{port};
  Session session;
  RecordingTone tone;
  StreamReader reader{session, rx, tone};
  int processor_runs[2] = {0, 0};
  int stops = 0;
  std::string label;
  int label_changes = 0;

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
  }
  void Feed(const std::string& bytes) {
    rx.AppendReceived(reinterpret_cast<const uint8_t*>(bytes.data()),
                      static_cast<int>(bytes.size()));
  }
  XYZ PopSample() {
    Held lock(session.acc_queue);
    XYZ s = session.acc_queue.value.front();
    session.acc_queue.value.pop();
    session.acc_delta_queue.value.pop();
    return s;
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
    reader.Tick();
    EXPECT_EQ(session.acc, c.expected) << "mode " << c.mode;
    EXPECT_EQ(PopSample(), c.expected);
  }
}

TEST_F(StreamReaderTest, LettersAreDroppedBeforeTheNumbersAreRead) {
  session.mode = 1;
  Feed("a1x2 3 4\r\n");
  reader.Tick();
  EXPECT_EQ(session.acc, (XYZ{12, 3, 4}));
}

TEST_F(StreamReaderTest, DeltaIsPreviousMinusLatestAndTheQueuesStayInStep) {
  session.mode = 1;
  Feed("a 10 20 30\r\na 7 25 30\r\n");
  reader.Tick();
  EXPECT_EQ(session.acc_delta, (XYZ{-10, -20, -30})) << "the first sample's delta";
  reader.Tick();
  EXPECT_EQ(session.acc_delta, (XYZ{3, -5, 0}));
  for (int i = 0; i < 3; ++i) {
    Feed("a 1 1 1\r\n");
    reader.Tick();
  }
  PopSample();
  PopSample();
  EXPECT_EQ(session.acc_queue.value.size(), 3u);
  EXPECT_EQ(session.acc_delta_queue.value.size(), 3u);
}

TEST_F(StreamReaderTest, ShortAndOverlongLinesAreSafe) {
  session.mode = 1;
  Feed("a 5\r\n");
  reader.Tick();
  EXPECT_EQ(session.acc, (XYZ{5, 0, 0})) << "missing numbers read as 0";
  Feed("a 1 2 3 " + std::string(1000, '9') + "\r\n");
  reader.Tick();
  EXPECT_EQ(session.acc, (XYZ{1, 2, 3})) << "the excess of an overlong line is dropped";
  Feed("a 99999999999 -99999999999 0\r\n");
  reader.Tick();
  EXPECT_EQ(session.acc, (XYZ{2147483647, -2147483647 - 1, 0})) << "numbers saturate";
}

TEST_F(StreamReaderTest, SampleLabelChangesOnTheTwelfthSampleAndEveryTwelfthAfter) {
  session.mode = 1;
  for (int i = 1; i <= 36; ++i) {
    Feed("a " + std::to_string(i) + " -2 3\r\n");
    reader.Tick();
    EXPECT_EQ(label_changes, i / 12) << "sample " << i;
    if (i == 12) {
      EXPECT_EQ(label, "Acc x: -1\nAcc y: -2\nAcc z: 3");  // delta 11 - 12
    }
  }
}

TEST_F(StreamReaderTest, KeyLinesReachTheirQueuesAndFreeTheKeyLock) {
  Feed("k\xA7\r\nK1\r\n");
  reader.Tick();
  reader.Tick();
  EXPECT_FALSE(session.key_down_queue.IsBusy());
  ASSERT_EQ(session.key_down_queue.value.size(), 1u);
  EXPECT_EQ(session.key_down_queue.value.front(), 167);
  ASSERT_EQ(session.key_up_queue.value.size(), 1u);
  EXPECT_EQ(session.key_up_queue.value.front(), '1');
  EXPECT_EQ(reader.read_failures, 0);
}

TEST_F(StreamReaderTest, TimeOutInsideAKeyLineFreesTheKeyLock) {
  Feed("k");
  reader.read_failures = 0;
  reader.Tick();  // waits 700 ms for the code
  EXPECT_FALSE(session.key_down_queue.IsBusy());
  EXPECT_TRUE(session.key_down_queue.value.empty());
  EXPECT_EQ(reader.read_failures, 1);
  EXPECT_FALSE(rx.SetRaiseOnTimeout(false)) << "raise_on_timeout is restored after a failure";
}

TEST_F(StreamReaderTest, FiftyFirstFailingTickPausesWithOneBeepAndASampleResumes) {
  session.mode = 1;
  for (int i = 0; i < 50; ++i) reader.Tick();
  EXPECT_FALSE(session.paused.load());
  EXPECT_TRUE(tone.Take().empty());
  reader.Tick();
  EXPECT_TRUE(session.paused.load());
  EXPECT_EQ(tone.Take(), (std::vector<RecordingTone::Tone>{{300, 30}}));
  reader.Tick();
  EXPECT_TRUE(tone.Take().empty()) << "later failures stay silent";
  Feed("a 1 2 3\r\n");
  reader.Tick();
  EXPECT_FALSE(session.paused.load());
  EXPECT_EQ(tone.Take(), (std::vector<RecordingTone::Tone>{{1000, 30}}));
  EXPECT_EQ(reader.read_failures, 0);
  EXPECT_EQ(processor_runs[1], 53) << "the processor runs on every tick of a started session";
}

TEST_F(StreamReaderTest, BeepsNeedSound) {
  session.sound = false;
  for (int i = 0; i < 51; ++i) reader.Tick();
  Feed("a 1 2 3\r\n");
  reader.Tick();
  EXPECT_TRUE(tone.Take().empty());
}

TEST_F(StreamReaderTest, PauseNoticeIsSilentAndLeavesTheFailureCount) {
  reader.read_failures = 7;
  Feed("?\r\n");
  reader.Tick();
  EXPECT_TRUE(session.paused.load());
  EXPECT_TRUE(tone.Take().empty());
  EXPECT_EQ(reader.read_failures, 7);
}

TEST_F(StreamReaderTest, GarbageResynchronises) {
  session.mode = 1;
  Feed("NoneType error\r\na 1 2 3\r\na 4 5 6\r\n");
  reader.Tick();  // skips to the "a" and throws its sample away
  EXPECT_EQ(session.acc_queue.value.size(), 0u);
  reader.Tick();
  EXPECT_EQ(session.acc, (XYZ{4, 5, 6}));
  EXPECT_EQ(stops, 0);

  Feed("xyz?\r\n");
  reader.Tick();
  EXPECT_FALSE(session.paused.load()) << "stopping at ? leaves the pause alone";
  EXPECT_EQ(stops, 0);
}

TEST_F(StreamReaderTest, ThirtyTwoBytesWithoutASampleOrPauseStopTheScript) {
  Feed(std::string(32, 'x'));
  reader.Tick();
  EXPECT_EQ(stops, 1);
  EXPECT_FALSE(session.started.load());
  EXPECT_TRUE(session.paused.load());
}

TEST_F(StreamReaderTest, ClosedPortWhileResynchronisingStopsTheScriptWithoutWaiting) {
  Feed("xy");
  port.open = false;
  const auto t0 = std::chrono::steady_clock::now();
  reader.Tick();
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(200));
  EXPECT_EQ(stops, 1);
}

TEST_F(StreamReaderTest, NothingHappensWhileNotStartedOrNotConnected) {
  Feed("a 1 2 3\r\n");
  session.started = false;
  reader.Tick();
  session.started = true;
  session.connected = 0;
  reader.Tick();
  EXPECT_EQ(rx.ReceivedCount(), 9);
  EXPECT_EQ(processor_runs[0] + processor_runs[1], 0);
}

TEST_F(StreamReaderTest, UserModesRunNoProcessor) {
  session.mode = 2;
  Feed("a 1 2 3\r\n");
  reader.Tick();
  EXPECT_EQ(processor_runs[0] + processor_runs[1], 0);
  EXPECT_EQ(session.acc_queue.value.size(), 1u);
}

}  // namespace

}  // namespace quorvex
