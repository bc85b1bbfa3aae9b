// SPDX-License-Identifier: GPL-3.0-or-later
#include "serial/serial_exception.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace quorvex {

SerialException::SerialException(uint32_t error_code) : error(error_code) {
  char text[256];
  SerialException::FormatErrorText(text, sizeof text);
  what_ = text;
}

bool SerialException::FormatErrorText(char* text, int capacity, uint32_t* help_context) const {
  if (help_context != nullptr) *help_context = 0;
  if (text == nullptr || capacity <= 0) return false;
  text[0] = '\0';
  // strerror_r invents "Unknown error N" for codes it does not know; those have no message.
  const int code = static_cast<int>(error);
  if (code <= 0 || strerrorname_np(code) == nullptr) return false;
  char scratch[256];
  const char* message = strerror_r(code, scratch, sizeof scratch);
  const size_t length = std::min(std::strlen(message), static_cast<size_t>(capacity - 1));
  std::memcpy(text, message, length);
  text[length] = '\0';
  return true;
}

void ThrowSerialException(uint32_t error_code) {
  throw SerialException(error_code != 0 ? error_code : static_cast<uint32_t>(errno));
}

}  // namespace quorvex
