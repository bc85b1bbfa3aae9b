// SPDX-License-Identifier: GPL-3.0-or-later
// Arbitrary samples, phone keys and screen sizes through the Mouse and LFS mouse modes: no
// undefined arithmetic, the filtered positions stay finite, and every guard is free after a call.
// The key taps' waits take no time here: an input is pure work.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "input/lfs_mouse_mode.h"
#include "input/mouse_mode.h"

using namespace quorvex;

namespace {

template <typename T>
T Take(const uint8_t*& data, size_t& size) {
  T v{};
  const size_t n = size < sizeof v ? size : sizeof v;
  std::memcpy(&v, data, n);
  data += n;
  size -= n;
  return v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Session s;
  NullInputBackend in;
  MouseModeState mouse;
  LfsMouseState lfs;
  mouse.hold = lfs.hold = [](uint32_t) {};
  s.screen_width = Take<int32_t>(data, size);
  s.screen_height = Take<int32_t>(data, size);
  const uint8_t flags = Take<uint8_t>(data, size);
  s.mouse_smooth = 1 + flags % 5;
  s.rotateKeys = flags & 8;
  const bool lfs_mode = flags & 16;
  while (size > 0) {
    const XYZ sample{Take<int32_t>(data, size), Take<int32_t>(data, size),
                     Take<int32_t>(data, size)};
    const uint8_t key = Take<uint8_t>(data, size);
    s.acc_queue.value.push(sample);
    s.acc_delta_queue.value.push({});
    if (key & 1) s.key_down_queue.value.push(key);
    if (key & 2) s.key_up_queue.value.push(key ^ 3);
    if (lfs_mode) {
      LfsMouseMode(s, in, lfs);
    } else {
      MouseMode(s, in, mouse);
    }
    if (!std::isfinite(mouse.mouse_pos_x) || !std::isfinite(mouse.mouse_pos_y) ||
        !std::isfinite(lfs.lfs_pos_x) || s.acc_queue.IsBusy() || s.key_down_queue.IsBusy()) {
      std::abort();
    }
  }
  return 0;
}
