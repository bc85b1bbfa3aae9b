// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/tone_player.h"

namespace quorvex {

// A tone player that plays nothing, for code whose beeps do not matter where it runs.
struct SilentTone final : TonePlayer {
  void Beep(unsigned, unsigned) override {}
};

}  // namespace quorvex
