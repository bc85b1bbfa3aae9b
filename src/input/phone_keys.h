// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>

#include "core/session.h"

namespace quorvex {

// One phone key press and one release taken from the session's key queues; 0 where a queue was
// empty (no phone key has the code 0).
struct PhoneKeys {
  int32_t down = 0;
  int32_t up = 0;
};

// Pops the front of both key queues under the key lock, waiting for it without limit.
PhoneKeys TakePhoneKeys(Session& s);

// Pops the front sample, and the delta filled in pair with it, under the sample lock; nothing
// when the queue is empty.
std::optional<XYZ> PopSample(Session& s);

}  // namespace quorvex
