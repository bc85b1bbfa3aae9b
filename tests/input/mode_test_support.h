#pragma once

#include "serial/xyz.h"
#include "session/session.h"

// Queues a sample as the stream reader does: the sample and its delta in one pair.
inline void PushSample(Session& s, XYZ sample) {
  s.acc_queue.value.push(sample);
  s.acc_delta_queue.value.push({});
}

inline void PushKeys(Session& s, int32_t down, int32_t up) {
  if (down) s.key_down_queue.value.push(down);
  if (up) s.key_up_queue.value.push(up);
}
