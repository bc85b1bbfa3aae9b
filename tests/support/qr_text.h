// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What a QR code in a picture file says, read by zbarimg as a phone's camera would read it;
// empty when it finds none.

#include <array>
#include <cstdio>
#include <string>

namespace quorvex {

inline std::string QrText(const std::string& path) {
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

}  // namespace quorvex
