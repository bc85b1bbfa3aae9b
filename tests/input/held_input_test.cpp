// SPDX-License-Identifier: GPL-3.0-or-later
// What the program holds down, it can let go of: the keys, modifiers and buttons pressed and not
// released, read back from a real X server's key map and button mask.

#include "input/held_input.h"

#include <X11/keysym.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

#include "input/input_ops.h"
#include "platform/x11/input_backend_xtest.h"
#include "support/recording_backend.h"
#include "support/x_probe.h"
#include "support/xvfb.h"

namespace quorvex {

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

TEST(HeldInput, ReleasesWhatIsHeldKeysThenModifiersThenButtons) {
  auto recording = std::make_unique<RecordingBackend>();
  RecordingBackend& rec = *recording;
  HeldInput held(std::move(recording));
  SendKeyDown(held, 0x25, kModCtrl | kModShift);  // Left, extended, with two modifiers
  SendKeyDown(held, 'W', 0);
  SendKeyHit(held, 'A', kModAlt);  // down and up: nothing left of it
  SendMouseDown(held, 2);
  SendMouseDown(held, 0);
  SendMouseUp(held, 0);
  SendMouseWheel(held, 120);
  EXPECT_TRUE(held.AnyHeld());
  rec.Take();

  held.ReleaseAll();
  EXPECT_THAT(rec.Take(), ElementsAre(KeyEv(0x25, kKeyUp | kKeyExtended), KeyEv('W', kKeyUp),
                                      ModEv(0xA0, true), ModEv(0xA2, true), ButtonEv(2, false)));
  EXPECT_FALSE(held.AnyHeld());
  held.ReleaseAll();  // nothing is released twice
  EXPECT_THAT(rec.Take(), IsEmpty());
}

TEST(HeldInput, PassesEverythingThrough) {
  auto recording = std::make_unique<RecordingBackend>();
  RecordingBackend& rec = *recording;
  HeldInput held(std::move(recording));
  SendMouseMove(held, 3, -4);
  SendMouseMoveTo(held, 640, 512, 1280, 1024);
  SetPointerPos(held, 7, 8);
  SendMouseWheel(held, -240);
  EXPECT_THAT(rec.Take(),
              ElementsAre(MoveByEv(3, -4), MoveToEv(32767, 32767), PointerEv(7, 8), WheelEv(-240)));
}

class HeldInputOnX : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!server_.ok()) GTEST_SKIP() << "Xvfb did not start";
    auto xtest = OpenXTestBackend(server_.display().c_str());
    ASSERT_NE(xtest, nullptr);
    held_ = std::make_unique<HeldInput>(std::move(xtest));
    probe_ = std::make_unique<XProbe>(server_.display());
  }
  Xvfb server_{1280, 1024};
  std::unique_ptr<HeldInput> held_;
  std::unique_ptr<XProbe> probe_;
};

TEST_F(HeldInputOnX, NothingStaysDownAfterReleaseAll) {
  SendKeyDown(*held_, 'W', kModCtrl);
  SendKeyDown(*held_, 0x26, kModShift | kModAlt);
  SendMouseDown(*held_, 0);
  SendMouseDown(*held_, 1);
  EXPECT_TRUE(probe_->KeyDown(XK_Control_L));
  EXPECT_TRUE(probe_->KeyDown(XK_w));
  EXPECT_TRUE(probe_->KeyDown(XK_Up));
  EXPECT_NE(probe_->QueryPointer().mask & (Button1Mask | Button3Mask), 0u);

  held_->ReleaseAll();
  EXPECT_FALSE(probe_->AnyKeyDown());
  EXPECT_EQ(probe_->QueryPointer().mask & 0x1F00, 0u);
}

// The controller releases while the reaction worker presses: afterwards a release undoes
// whatever the presses left down.
TEST_F(HeldInputOnX, ReleaseAllRacesWithPresses) {
  std::thread presser([&] {
    for (int i = 0; i < 200; ++i) {
      SendKeyDown(*held_, static_cast<uint8_t>('A' + i % 26), i % 2 ? kModShift : 0);
      SendMouseDown(*held_, i % 3);
    }
  });
  for (int i = 0; i < 50; ++i) held_->ReleaseAll();
  presser.join();
  held_->ReleaseAll();
  EXPECT_FALSE(held_->AnyHeld());
  EXPECT_FALSE(probe_->AnyKeyDown());
  EXPECT_EQ(probe_->QueryPointer().mask & 0x1F00, 0u);
}

}  // namespace

}  // namespace quorvex
