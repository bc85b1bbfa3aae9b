// SPDX-License-Identifier: GPL-3.0-or-later
// The QR code, read back by a real decoder (zbarimg) from a picture of it.
#include "devices/browser/qr_code.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "support/qr_text.h"
#include "support/temp_dir.h"

namespace quorvex {
namespace {

// The code as a plain PGM picture, 4 pixels a module, with the quiet zone of 4 modules.
void WritePicture(const QrCode& code, const std::string& path) {
  constexpr int kScale = 4, kQuiet = 4;
  const int side = (code.size + 2 * kQuiet) * kScale;
  std::ofstream file(path, std::ios::binary);
  file << "P5\n" << side << ' ' << side << "\n255\n";
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) {
      const int mx = x / kScale - kQuiet, my = y / kScale - kQuiet;
      const bool dark = mx >= 0 && my >= 0 && mx < code.size && my < code.size && code.Dark(mx, my);
      file.put(dark ? 0 : static_cast<char>(255));
    }
}

TEST(QrCode, DecodesToThePairingUrl) {
  TempDir dir;
  for (const std::string url :
       {"https://127.0.0.7:48620/#t=00112233445566778899aabbccddeeff",
        "https://192.168.100.200:65535/#t=ffffffffffffffffffffffffffffffff"}) {
    const QrCode code = MakeQrCode(url);
    ASSERT_GT(code.size, 20);
    ASSERT_EQ(code.dark.size(), size_t(code.size * code.size));
    WritePicture(code, dir.File("code.pgm"));
    EXPECT_EQ(QrText(dir.File("code.pgm")), url);
  }
}

}  // namespace
}  // namespace quorvex
