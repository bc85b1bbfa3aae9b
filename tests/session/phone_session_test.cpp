// SPDX-License-Identifier: GPL-3.0-or-later
// The session against the emulated phone: the real serial link on the phone's pty, the phone
// script uploaded into a real Python console, and the stream reader reading what it prints.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>

#include "core/clock.h"
#include "devices/connection_manager.h"
#include "devices/console.h"
#include "devices/stream_reader.h"
#include "serial/my_serial.h"
#include "session/session_controller.h"
#include "support/emulated_phone.h"
#include "support/recording_tone.h"

namespace quorvex {

namespace {

class PhoneSessionTest : public ::testing::Test {
 protected:
  // How long a reply that must come may take on a loaded machine.
  static constexpr int kPatientMs = 30000;

  static void SetUpTestSuite() {
    phone_ = new EmulatedPhone;
    if (!phone_->Start(50)) {
      delete phone_;
      phone_ = nullptr;
    }
  }
  static void TearDownTestSuite() {
    delete phone_;
    phone_ = nullptr;
  }

  void SetUp() override {
    ASSERT_NE(phone_, nullptr) << "the emulated phone did not start";
    phone().Control("tilt 0 0 0");
    session.mode = 1;  // no sign changes
    session.sound = false;
    reader.hooks.stop_script = [this] { console.StopScript(); };
  }
  void TearDown() override {
    if (session.connected.load()) manager.Disconnect();
    serial.Close();
  }

  static EmulatedPhone& phone() { return *phone_; }

  // Connects, retrying while an earlier session's stream spoils the probe.
  bool Connect() {
    for (int attempt = 0; attempt < 50; ++attempt) {
      if (manager.ConnectPort(phone().Link(), 300)) return true;
    }
    return false;
  }

  bool ConnectAndStart() {
    if (!Connect()) return false;
    console.WaitForReply(">>> ", nullptr, kPatientMs);  // the reply to "stop()"
    return StartScript();
  }
  // Starts the script as the controller does: a message cut short before it is forgotten.
  bool StartScript() {
    const ScriptStart start = console.StartPhoneScript();
    reader.Reset();
    EXPECT_EQ(start.answer, "");
    return start.started && session.started.load();
  }

  // Waits until the console has run everything typed before. Once the stream runs, sample lines
  // may cut into the reply, so the wait can end at its silence limit instead.
  void Barrier() {
    console.SendCommand(Console::kBarrier);
    console.WaitForReply(Console::kBarrierReply);
  }
  // What the pause button does while paused.
  void Resume() {
    console.SendCommand("pause(1)");
    Barrier();
  }

  // Feeds the reader what arrived, as the controller does while the script runs, until `done`
  // holds or `ms` pass. A phone paused by its own key falls silent; like the controller, the
  // loop then stalls the reader.
  bool TickUntil(const std::function<bool()>& done, int ms = 5000) {
    const uint32_t start = TickCount();
    uint32_t last_byte = start;
    while (TickCount() - start < static_cast<uint32_t>(ms)) {
      serial.Pull(1);
      if (session.started.load()) {
        std::vector<uint8_t> bytes;
        serial.rx.TakeAll(bytes);
        reader.Feed(bytes.data(), bytes.size());
        if (!bytes.empty()) {
          last_byte = TickCount();
        } else if (!session.paused.load() &&
                   TickCount() - last_byte >= SessionController::kStallMs) {
          reader.Stall();
        }
      }
      if (done()) return true;
    }
    return false;
  }

  // Takes the oldest sample and its delta, under the sample lock.
  std::optional<XYZ> TakeSample() {
    Held held(session.acc_queue);
    std::queue<XYZ>& samples = session.acc_queue.value;
    if (samples.empty()) return std::nullopt;
    const XYZ sample = samples.front();
    samples.pop();
    if (!session.acc_delta_queue.value.empty()) session.acc_delta_queue.value.pop();
    return sample;
  }
  std::optional<XYZ> NextSample() {
    std::optional<XYZ> sample;
    TickUntil([&] { return (sample = TakeSample()).has_value(); });
    return sample;
  }
  bool SampleArrives(const XYZ& wanted) {
    return TickUntil([&] {
      for (std::optional<XYZ> s; (s = TakeSample());) {
        if (s->x == wanted.x && s->y == wanted.y && s->z == wanted.z) return true;
      }
      return false;
    });
  }
  // Takes the oldest code of one of the key queues, under the key lock.
  std::optional<int32_t> TakeKey(ThreadSafeVar<std::queue<int32_t>>& queue) {
    Held held(session.key_down_queue);
    std::queue<int32_t>& q = queue.value;
    if (q.empty()) return std::nullopt;
    const int32_t code = q.front();
    q.pop();
    return code;
  }

  // The console's output since `mark`, the length of the output log at some earlier moment.
  std::string OutputSince(size_t mark) { return phone().OutputLog().substr(mark); }

  static EmulatedPhone* phone_;
  Session session;
  RecordingTone tone;
  MySerial serial{tone};
  Console console{session, serial};
  ConnectionManager manager{session, serial, console, tone};
  StreamReader reader{session, tone};
};

EmulatedPhone* PhoneSessionTest::phone_ = nullptr;

TEST_F(PhoneSessionTest, ConnectsStopsAnOldScriptAndStartsThePhoneScriptCleanly) {
  ASSERT_TRUE(Connect());
  EXPECT_EQ(session.connected, 1);
  EXPECT_TRUE(console.WaitForReply(">>> "));
  EXPECT_NE(phone().InputLog().find("stop()\\r\n"), std::string::npos);

  const size_t mark = phone().OutputLog().size();
  const ScriptStart start = console.StartPhoneScript();
  EXPECT_TRUE(start.started);
  EXPECT_EQ(start.answer, "");
  // The controller sends the pause key's choice once the script runs.
  console.SendCommand("pause_key=1");
  EXPECT_TRUE(console.WaitForReply("pause_key=1\r\n>>> "));
  EXPECT_TRUE(session.started);
  EXPECT_TRUE(session.paused);
  EXPECT_FALSE(session.console_passthrough);
  EXPECT_EQ(phone().Control("screen"), "white|PAUSE|Press pause key to start");
  EXPECT_EQ(phone().Control("accelerometer"), "on");
  const std::string output = OutputSince(mark);
  EXPECT_EQ(output.find("Error"), std::string::npos) << output;
  EXPECT_EQ(output.find("Traceback"), std::string::npos) << output;
}

TEST_F(PhoneSessionTest, SamplesFollowTheTiltForEachRotation) {
  ASSERT_TRUE(ConnectAndStart());
  phone().Control("tilt 10 -20 300");
  Resume();
  const struct {
    int rotation;
    XYZ sample;
  } cases[] = {
      {90, {10, -20, 300}}, {0, {20, 10, 300}}, {180, {-20, -10, 300}}, {270, {-10, 20, 300}}};
  for (const auto& c : cases) {
    console.SendCommand("rot=" + std::to_string(c.rotation));
    EXPECT_TRUE(SampleArrives(c.sample)) << c.rotation;
    EXPECT_FALSE(session.paused);
  }

  // Unlocked, the phone's rotation sensor sets the rotation; locked, it is ignored.
  console.SendCommand("lock_rot=0");
  Barrier();
  phone().Control("rotate 180");
  EXPECT_TRUE(SampleArrives({-20, -10, 300}));
  console.SendCommand("lock_rot=1");
  Barrier();
  phone().Control("rotate 0");
  Barrier();  // every sample from here on was made after the sensor's report
  while (TakeSample()) {
  }
  const std::optional<XYZ> next = NextSample();
  ASSERT_TRUE(next);
  EXPECT_EQ(next->x, -20) << "a locked rotation ignores the sensor";
}

TEST_F(PhoneSessionTest, PhoneKeysReachTheKeyQueuesWithTheirScanCodes) {
  ASSERT_TRUE(ConnectAndStart());
  Resume();
  ASSERT_TRUE(SampleArrives({0, 0, 0}));
  EXPECT_EQ(phone().Control("press 167"), "ok");
  EXPECT_EQ(phone().Control("release 167"), "ok");
  std::optional<int32_t> down, up;
  EXPECT_TRUE(TickUntil([&] {
    if (!down) down = TakeKey(session.key_down_queue);
    if (!up) up = TakeKey(session.key_up_queue);
    return down && up;
  }));
  EXPECT_EQ(down, 167);
  EXPECT_EQ(up, 167);
}

TEST_F(PhoneSessionTest, ThePhonesPauseKeyStopsAndRestartsTheFlow) {
  ASSERT_TRUE(ConnectAndStart());
  console.SendCommand("pause_key=53");
  EXPECT_TRUE(console.WaitForReply("pause_key=53\r\n>>> "));
  Resume();
  ASSERT_TRUE(SampleArrives({0, 0, 0}));
  EXPECT_FALSE(session.paused);

  phone().Control("press 53");
  phone().Control("release 53");
  EXPECT_TRUE(TickUntil([&] { return session.paused.load(); }));
  EXPECT_EQ(phone().Control("screen"), "white|PAUSE|Press pause key to start");
  while (TakeKey(session.key_down_queue)) ADD_FAILURE() << "the pause key is no key event";

  phone().Control("press 53");
  EXPECT_TRUE(TickUntil([&] { return !session.paused.load(); }));
  EXPECT_EQ(phone().Control("screen"), "black");
}

TEST_F(PhoneSessionTest, AnErrorTextFromTheConsoleIsSkipped) {
  ASSERT_TRUE(ConnectAndStart());
  Resume();
  phone().Control("tilt 1 2 3");
  ASSERT_TRUE(SampleArrives({1, 2, 3}));
  console.SendCommand("no_such_name");
  // The reader skips the error text; where the text defeats it, it stops the script and the
  // status timer starts it again, as here.
  phone().Control("tilt 4 5 6");
  EXPECT_TRUE(TickUntil([&] {
    if (!session.started.load()) {
      StartScript();
      Resume();
    }
    for (std::optional<XYZ> s; (s = TakeSample());) {
      if (s->x == 4 && s->y == 5 && s->z == 6) return true;
    }
    return false;
  }));
}

TEST_F(PhoneSessionTest, SamplesComeFromAFileInTurn) {
  const std::filesystem::path path = std::filesystem::temp_directory_path() / "quorvex_motion.txt";
  std::ofstream(path) << "1 2 3\n-4 -5 -6\n";
  ASSERT_TRUE(ConnectAndStart());
  EXPECT_EQ(phone().Control("samples " + path.string()), "ok");
  Resume();
  EXPECT_TRUE(SampleArrives({1, 2, 3}));
  const std::optional<XYZ> next = NextSample();
  ASSERT_TRUE(next);
  EXPECT_EQ(next->x, -4);
  EXPECT_EQ(next->z, -6);
  std::filesystem::remove(path);
}

TEST_F(PhoneSessionTest, DisconnectTypesStopAndThePhoneShowsStop) {
  ASSERT_TRUE(ConnectAndStart());
  Resume();
  manager.Disconnect();
  serial.Close();
  EXPECT_EQ(session.connected, 0);
  EXPECT_FALSE(session.started);
  const std::string typed = phone().InputLog();
  EXPECT_TRUE(typed.ends_with("stop()\\r\n")) << typed;
  EXPECT_EQ(phone().Control("screen"), "white|STOP");
  EXPECT_EQ(phone().Control("accelerometer"), "off");
}

TEST_F(PhoneSessionTest, APhoneStillStreamingFromAnEarlierSessionIsRecovered) {
  ASSERT_TRUE(ConnectAndStart());
  Resume();
  ASSERT_TRUE(SampleArrives({0, 0, 0}));
  // The PC side goes away without stopping the script.
  serial.Close();
  session.connected = 0;
  session.started = false;

  serial.OpenLink(phone().Link(), 115200, Parity::None, 8, StopBits::One, FlowControl::None);
  ASSERT_TRUE(serial.IsOpen());
  for (int i = 0; i < 500 && serial.rx.ReceivedCount() == 0; ++i) serial.Pull(2);
  EXPECT_FALSE(manager.ProbeConsole(50)) << "sample text came before the prompt";
  serial.Close();

  int attempts = 0;
  bool connected = false;
  while (!connected && attempts < 100) {
    ++attempts;
    connected = manager.ConnectPort(phone().Link(), 50);
  }
  ASSERT_TRUE(connected);
  // The prompt after the stop() typed at the connection. A sample line printed before the script
  // ran stop() may come between its echo and the prompt, and a loaded machine may keep the
  // console silent for seconds.
  console.reply_limit_ms = kPatientMs;
  EXPECT_TRUE(console.WaitForReply(">>> ", nullptr, kPatientMs));
  EXPECT_EQ(phone().Control("accelerometer"), "off");
  EXPECT_EQ(phone().Control("screen"), "white|STOP");
}

}  // namespace

}  // namespace quorvex
