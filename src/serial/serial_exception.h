// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <exception>
#include <string>

namespace quorvex {

// A failed system call on a serial port, with the system's error code (an errno value).
class SerialException : public std::exception {
 public:
  explicit SerialException(uint32_t error_code);

  // The system's message for `error`, at most capacity - 1 characters and a terminator; false and
  // an empty text when the system has no message for the code. `help_context`, when given, is 0.
  virtual bool FormatErrorText(char* text, int capacity, uint32_t* help_context = nullptr) const;
  const char* what() const noexcept override { return what_.c_str(); }

  uint32_t error;

 private:
  std::string what_;
};

// Raises a SerialException; a code of 0 stands for the calling thread's errno.
[[noreturn]] void ThrowSerialException(uint32_t error_code);

}  // namespace quorvex
