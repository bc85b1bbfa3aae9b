// SPDX-License-Identifier: GPL-3.0-or-later
#include "input/lfs_mouse_mode.h"

#include "input/input_ops.h"
#include "input/phone_keys.h"
#include "input/pixel_math.h"

namespace quorvex {

namespace {

constexpr double kKeep = 0.8;  // each sample moves the pointer a fifth of the way

void TakeSample(Session& s, InputBackend& in, LfsMouseState& st, const ScreenArea& screen) {
  const std::optional<XYZ> taken = PopSample(s);
  if (!taken) return;
  const XYZ sample = *taken;

  const int32_t target_x = LfsTargetX(screen.width, sample.x);
  st.lfs_pos_x = target_x * (1 - kKeep) + st.lfs_pos_x * kKeep;
  st.lfs_pos_y = screen.height / 2;
  SetPointerPos(in, Wrap32(int64_t{screen.x} + TruncToInt32(st.lfs_pos_x)),
                Wrap32(int64_t{screen.y} + TruncToInt32(st.lfs_pos_y)));
}

}  // namespace

int32_t LfsTargetX(int32_t width, int32_t sample_x) {
  const int32_t half = width / 2;
  return Wrap32(int64_t{half} + Wrap32(int64_t{half} * sample_x) / 270);
}

void LfsMouseMode(Session& s, InputBackend& in, LfsMouseState& st) {
  const ScreenArea screen = ModeScreen(s, in);
  if (!st.initialised) {
    st.lfs_pos_x = screen.width / 2;
    st.lfs_pos_y = screen.height / 2;
    st.initialised = true;
  }
  TakeSample(s, in, st, screen);

  const auto [down, up] = TakePhoneKeys(s);
  if (down == 42) SendKeyHit(in, 'A', 0, st.hold);  // '*'
  if (down == 48) SendKeyHit(in, 'Z', 0, st.hold);  // '0'
  if (down == 49) SendKeyDown(in, 'W', 0);          // '1' holds the throttle
  if (up == 49) SendKeyUp(in, 'W', 0);
  if (down == 52) SendKeyDown(in, 'S', 0);  // '4' holds the brake
  if (up == 52) SendKeyUp(in, 'S', 0);
}

}  // namespace quorvex
