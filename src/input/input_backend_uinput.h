#pragma once

#include <memory>

#include "input/input_backend.h"

namespace quorvex {

// The two virtual devices: a keyboard with a relative mouse and a high-resolution wheel, and an
// absolute pointer on 0..65535.
enum class UinputDevice { KeyboardMouse, AbsolutePointer };

// The part of uinput that needs the kernel: declaring a device's events, creating it and
// destroying it. Apart from the event stream, so that the stream can run on any descriptor.
struct UinputSetup {
  virtual ~UinputSetup() = default;
  // False when the kernel refuses the device.
  virtual bool Create(int fd, UinputDevice device) = 0;
  virtual void Destroy(int fd) = 0;
};

// The kernel's uinput ioctls.
std::unique_ptr<UinputSetup> MakeKernelUinputSetup();

// A backend writing input_event records to two descriptors, which it owns and closes; nullptr
// (the descriptors closed) when either device cannot be created.
std::unique_ptr<InputBackend> MakeUinputBackend(int keyboard_fd, int pointer_fd,
                                                std::unique_ptr<UinputSetup> setup);

// Both devices on /dev/uinput; nullptr when it cannot be opened or the kernel refuses.
std::unique_ptr<InputBackend> OpenUinputBackend();

}  // namespace quorvex
