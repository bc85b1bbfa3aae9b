// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The QR code of the pairing URL, made by libqrencode, as a square of modules for the window to
// paint.

#include <string_view>
#include <vector>

namespace quorvex {

struct QrCode {
  int size = 0;            // modules per side; 0 when the text could not be encoded
  std::vector<bool> dark;  // size * size, row by row
  bool Dark(int x, int y) const { return dark[static_cast<size_t>(y) * size + x]; }
};

QrCode MakeQrCode(std::string_view text);

}  // namespace quorvex
