#pragma once

#include "session/tone_player.h"

// A tone player that plays nothing, for code whose beeps do not matter where it runs.
struct SilentTone final : TonePlayer {
  void Beep(unsigned, unsigned) override {}
};
