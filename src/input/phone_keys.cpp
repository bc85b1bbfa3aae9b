// SPDX-License-Identifier: GPL-3.0-or-later
#include "input/phone_keys.h"

namespace quorvex {

namespace {

int32_t PopFront(std::queue<int32_t>& q) {
  if (q.empty()) return 0;
  const int32_t code = q.front();
  q.pop();
  return code;
}

}  // namespace

PhoneKeys TakePhoneKeys(Session& s) {
  Held<std::queue<int32_t>> held(s.key_down_queue);  // the key lock guards both queues
  PhoneKeys keys;
  keys.down = PopFront(s.key_down_queue.value);
  keys.up = PopFront(s.key_up_queue.value);
  return keys;
}

std::optional<XYZ> PopSample(Session& s) {
  Held<std::queue<XYZ>> held(s.acc_queue);  // the sample lock guards both sample queues
  std::queue<XYZ>& samples = s.acc_queue.value;
  if (samples.empty()) return std::nullopt;
  const XYZ sample = samples.front();
  samples.pop();
  s.acc_delta_queue.value.pop();  // the built-in modes need no delta
  return sample;
}

}  // namespace quorvex
