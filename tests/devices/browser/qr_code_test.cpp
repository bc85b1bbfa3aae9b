// SPDX-License-Identifier: GPL-3.0-or-later
// The QR code, read back by a real decoder (zbarimg) from a picture of it.
#include "devices/browser/qr_code.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <string>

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

std::string Decode(const std::string& path) {
  const std::string command = "zbarimg --quiet --raw '" + path + "' 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return {};
  std::string text;
  std::array<char, 256> buffer;
  while (size_t n = fread(buffer.data(), 1, buffer.size(), pipe)) text.append(buffer.data(), n);
  pclose(pipe);
  while (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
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
    EXPECT_EQ(Decode(dir.File("code.pgm")), url);
  }
}

}  // namespace
}  // namespace quorvex
