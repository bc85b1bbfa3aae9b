// SPDX-License-Identifier: GPL-3.0-or-later
#include "input/mouse_mode.h"

#include <algorithm>
#include <cmath>

#include "input/input_ops.h"
#include "input/phone_keys.h"
#include "input/pixel_math.h"

namespace quorvex {

namespace {

constexpr double kInertiaOfButton = 1000.0;
constexpr int kButtonLeft = 0, kButtonRight = 1, kButtonMiddle = 2;

// The blend factor toward the target; small distances move slowly, large ones fast. Where the
// factor falls to -1 or below the blend would throw the position further from the target on
// every sample, for ever; the position then takes the target at once.
double Blend(double pos, int32_t target, double t) {
  double a = 0.9999 - std::fabs(pos - target) / t;
  if (a <= -1.0) a = 0.0;
  return target * (1 - a) + pos * a;
}

void TakeSample(Session& s, InputBackend& in, MouseModeState& st, const ScreenArea& screen) {
  const std::optional<XYZ> taken = PopSample(s);
  if (!taken) return;
  const XYZ sample = *taken;

  const int32_t target_x = MouseTargetX(screen.width, sample.y);
  const int32_t target_y = MouseTargetY(screen.height, sample.x);
  // The scroll bar's range; a stray setting outside it would make t zero or negative.
  const int smooth = std::clamp<int>(s.mouse_smooth, 1, 5);
  const double t = (1 + 0.4 * (smooth - 3)) * 10000 * st.mouse_inertia;
  st.mouse_pos_x = Blend(st.mouse_pos_x, target_x, t);
  st.mouse_pos_y = Blend(st.mouse_pos_y, target_y, t);
  st.mouse_inertia = st.mouse_inertia * 0.5 + 1.0;
  SetPointerPos(in, Wrap32(int64_t{screen.x} + TruncToInt32(st.mouse_pos_x)),
                Wrap32(int64_t{screen.y} + TruncToInt32(st.mouse_pos_y)));
}

// Slots 0..4 hold a button for as long as the phone key is held.
constexpr int kSlotButton[] = {kButtonLeft, kButtonRight, kButtonRight, kButtonMiddle,
                               kButtonMiddle};

void HandleKeys(InputBackend& in, MouseModeState& st, bool rotate_keys, int32_t down, int32_t up) {
  const std::array<int32_t, 9> code = MouseKeyCodes(rotate_keys);
  for (int slot = 0; slot < 5; ++slot) {
    if (down == code[slot]) {
      SendMouseDown(in, kSlotButton[slot]);
      if (slot == 0) st.mouse_inertia = kInertiaOfButton;
    }
    if (up == code[slot]) {
      SendMouseUp(in, kSlotButton[slot]);
      if (slot == 0) st.mouse_inertia = kInertiaOfButton;
    }
  }
  const int wheel = rotate_keys ? -120 : 120;
  if (down == code[5]) SendMouseWheel(in, wheel);
  if (down == code[6]) SendMouseWheel(in, -wheel);
  if (down == code[7]) SendKeyHit(in, VK_LEFT, kModAlt, st.hold);
  if (down == code[8]) SendKeyHit(in, VK_RIGHT, kModAlt, st.hold);
}

}  // namespace

std::array<int32_t, 9> MouseKeyCodes(bool rotate_keys) {
  if (rotate_keys) return {167, 50, 49, 52, 51, 16, 17, 15, 14};
  return {167, 50, 51, 52, 49, 16, 17, 14, 15};
}

int32_t MouseTargetX(int32_t width, int32_t sample_y) {
  const int32_t half = width / 2;
  return Wrap32(int64_t{half} - Wrap32(int64_t{half} * sample_y) / 70);
}

int32_t MouseTargetY(int32_t height, int32_t sample_x) {
  const int32_t half = height / 2;
  return Wrap32(int64_t{half} - Wrap32(int64_t{half} * sample_x) / 35);
}

void MouseMode(Session& s, InputBackend& in, MouseModeState& st) {
  const ScreenArea screen = ModeScreen(s, in);
  if (!st.initialised) {
    st.mouse_pos_x = screen.width / 2;
    st.mouse_pos_y = screen.height / 2;
    st.initialised = true;
  }
  TakeSample(s, in, st, screen);
  const PhoneKeys keys = TakePhoneKeys(s);
  HandleKeys(in, st, s.rotateKeys, keys.down, keys.up);
}

}  // namespace quorvex
