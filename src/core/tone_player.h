// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace quorvex {

// Beeps: one tone of a frequency for a duration. Tones play in call order; a player without a
// sound device stays silent and reports nothing.
struct TonePlayer {
  virtual ~TonePlayer() = default;
  virtual void Beep(unsigned frequency_hz, unsigned duration_ms) = 0;
};

}  // namespace quorvex
