// SPDX-License-Identifier: GPL-3.0-or-later
#include "devices/browser/qr_code.h"

#include <qrencode.h>

#include <string>

namespace quorvex {

QrCode MakeQrCode(std::string_view text) {
  QrCode code;
  const std::string data(text);
  // Level M: a phone's camera reads it off a screen with glare, and the URL still fits small.
  QRcode* made = QRcode_encodeString8bit(data.c_str(), 0, QR_ECLEVEL_M);
  if (!made) return code;
  code.size = made->width;
  code.dark.resize(static_cast<size_t>(made->width) * made->width);
  for (size_t i = 0; i < code.dark.size(); ++i) code.dark[i] = made->data[i] & 1;
  QRcode_free(made);
  return code;
}

}  // namespace quorvex
