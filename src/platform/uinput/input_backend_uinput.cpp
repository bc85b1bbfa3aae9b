// SPDX-License-Identifier: GPL-3.0-or-later
// Input through uinput, for a Wayland session or one without an X display. Virtual keys become
// Linux KEY_* codes by the layout rule, the letters by the user's layout as xkbcommon reads it.
// Each event goes out as one frame (its records and a SYN_REPORT) in a single write, so frames from
// two threads never mix.

#include "platform/uinput/input_backend_uinput.h"

#include <fcntl.h>
#include <linux/uinput.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <mutex>
#include <string>
#include <vector>

#include "platform/keys/vk_table.h"

namespace quorvex {

namespace {

constexpr int kWheelNotch = 120;
constexpr int kAbsoluteMax = 65535;
constexpr uint16_t kButtonCode[] = {BTN_LEFT, BTN_RIGHT, BTN_MIDDLE};

struct Record {
  uint16_t type, code;
  int32_t value;
};

class UinputBackend final : public InputBackend {
 public:
  UinputBackend(int keyboard_fd, int pointer_fd, std::unique_ptr<UinputSetup> setup,
                const LetterKeys& letters)
      : keyboard_fd_(keyboard_fd),
        pointer_fd_(pointer_fd),
        setup_(std::move(setup)),
        letters_(letters) {}
  ~UinputBackend() override {
    setup_->Destroy(keyboard_fd_);
    setup_->Destroy(pointer_fd_);
    close(keyboard_fd_);
    close(pointer_fd_);
  }

  void Key(uint8_t vk, uint32_t flags) override { Press(vk, (flags & kKeyUp) == 0); }
  void Modifier(uint8_t vk, bool up) override { Press(vk, !up); }

  void Button(int button, bool down) override {
    if (button < 0 || button > 2) return;
    Send(keyboard_fd_, {{EV_KEY, kButtonCode[button], down ? 1 : 0}});
  }

  void MoveBy(int dx, int dy) override {
    std::vector<Record> frame;
    if (dx != 0) frame.push_back({EV_REL, REL_X, dx});
    if (dy != 0) frame.push_back({EV_REL, REL_Y, dy});
    Send(keyboard_fd_, frame);
  }

  void MoveTo(int x, int y) override {
    Send(pointer_fd_, {{EV_ABS, ABS_X, Clamp(x)}, {EV_ABS, ABS_Y, Clamp(y)}});
  }

  void Wheel(int amount) override {
    if (amount == 0) return;
    std::lock_guard lock(mutex_);
    // Whole notches go out on the classic wheel; a part of a notch waits for the rest, and a
    // turn the other way starts from nothing, so that it never only cancels what was left over.
    if ((amount > 0 && wheel_remainder_ < 0) || (amount < 0 && wheel_remainder_ > 0)) {
      wheel_remainder_ = 0;
    }
    wheel_remainder_ += amount;
    const int32_t notches = static_cast<int32_t>(wheel_remainder_ / kWheelNotch);
    wheel_remainder_ -= notches * kWheelNotch;
    std::vector<Record> frame = {{EV_REL, REL_WHEEL_HI_RES, amount}};
    if (notches != 0) frame.push_back({EV_REL, REL_WHEEL, notches});
    WriteLocked(keyboard_fd_, frame);
  }

  void SetPointer(int x, int y) override {
    const int width = width_, height = height_;
    if (width <= 0 || height <= 0) return;  // nothing to scale the pixels by yet
    Send(pointer_fd_,
         {{EV_ABS, ABS_X, PixelCentre(x, width)}, {EV_ABS, ABS_Y, PixelCentre(y, height)}});
  }

  void SetScreenSize(int width, int height) override {
    width_ = width;
    height_ = height;
  }

  // The absolute device spans the whole desktop.
  ScreenArea ScreenRect() override {
    const int width = width_, height = height_;
    if (width <= 0 || height <= 0) return {};
    return {0, 0, width, height};
  }

 private:
  static int32_t Clamp(int v) { return v < 0 ? 0 : v > kAbsoluteMax ? kAbsoluteMax : v; }

  // The absolute value at the centre of a pixel, so that a compositor's scaling of the
  // 0..65535 range to the screen lands on that pixel.
  // Clamped before it is narrowed: a pixel far off the screen scales beyond 32 bits.
  static int32_t PixelCentre(int pixel, int size) {
    const int64_t v = (int64_t{2} * pixel + 1) * (kAbsoluteMax + 1) / (int64_t{2} * size);
    return static_cast<int32_t>(std::clamp<int64_t>(v, 0, kAbsoluteMax));
  }

  void Press(uint8_t vk, bool down) {
    const uint16_t code = LinuxKeyOfVk(vk, letters_);
    if (code == 0) return;
    Send(keyboard_fd_, {{EV_KEY, code, down ? 1 : 0}});
  }

  void Send(int fd, const std::vector<Record>& frame) {
    if (frame.empty()) return;
    std::lock_guard lock(mutex_);
    WriteLocked(fd, frame);
  }

  // Lost events are not reported, as with any input synthesis.
  void WriteLocked(int fd, const std::vector<Record>& frame) {
    std::vector<input_event> events;
    events.reserve(frame.size() + 1);
    for (const Record& r : frame) events.push_back(Event(r.type, r.code, r.value));
    events.push_back(Event(EV_SYN, SYN_REPORT, 0));
    const size_t size = events.size() * sizeof(input_event);
    ssize_t n;
    do {
      n = write(fd, events.data(), size);
    } while (n < 0 && errno == EINTR);
  }

  static input_event Event(uint16_t type, uint16_t code, int32_t value) {
    input_event e{};
    e.type = type;
    e.code = code;
    e.value = value;
    return e;
  }

  const int keyboard_fd_, pointer_fd_;
  const std::unique_ptr<UinputSetup> setup_;
  const LetterKeys letters_;     // the keys typing the letters on the user's layout
  std::mutex mutex_;             // guards wheel_remainder_ and keeps the writes in call order
  int64_t wheel_remainder_ = 0;  // wheel units short of a whole notch
  std::atomic<int> width_{0}, height_{0};  // set by the window's thread
};

bool Ioctl(int fd, unsigned long request, unsigned long arg) {
  int r;
  do {
    r = ioctl(fd, request, arg);
  } while (r < 0 && errno == EINTR);
  return r == 0;
}

bool SetBits(const UinputControl& control, unsigned long request, std::initializer_list<int> bits) {
  for (int bit : bits) {
    if (!control(request, static_cast<unsigned long>(bit))) return false;
  }
  return true;
}

bool SetupDevice(const UinputControl& control, const char* name) {
  uinput_setup setup{};
  setup.id.bustype = BUS_VIRTUAL;
  setup.id.vendor = 0x5158;  // "QX"
  setup.id.product = 1;
  std::strncpy(setup.name, name, UINPUT_MAX_NAME_SIZE - 1);
  return control(UI_DEV_SETUP, reinterpret_cast<unsigned long>(&setup)) &&
         control(UI_DEV_CREATE, 0);
}

bool DeclareKeyboardMouse(const UinputControl& control) {
  if (!SetBits(control, UI_SET_EVBIT, {EV_KEY, EV_REL, EV_SYN})) return false;
  for (const VkMapping& m : VkMappings()) {
    if (m.linux_key != 0 && !control(UI_SET_KEYBIT, m.linux_key)) return false;
  }
  if (!SetBits(control, UI_SET_KEYBIT, {BTN_LEFT, BTN_RIGHT, BTN_MIDDLE})) return false;
  if (!SetBits(control, UI_SET_RELBIT, {REL_X, REL_Y, REL_WHEEL, REL_WHEEL_HI_RES})) return false;
  return SetupDevice(control, "Quorvex keyboard and mouse");
}

// The buttons are declared, never pressed: with them the system takes the device for an
// absolute mouse rather than a touch screen.
bool DeclareAbsolutePointer(const UinputControl& control) {
  if (!SetBits(control, UI_SET_EVBIT, {EV_KEY, EV_ABS, EV_SYN})) return false;
  if (!SetBits(control, UI_SET_KEYBIT, {BTN_LEFT, BTN_RIGHT, BTN_MIDDLE})) return false;
  for (uint16_t axis : {ABS_X, ABS_Y}) {
    uinput_abs_setup abs{};
    abs.code = axis;
    abs.absinfo.minimum = 0;
    abs.absinfo.maximum = kAbsoluteMax;
    if (!control(UI_ABS_SETUP, reinterpret_cast<unsigned long>(&abs))) return false;
  }
  return SetupDevice(control, "Quorvex pointer");
}

struct KernelUinputSetup final : UinputSetup {
  bool Create(int fd, UinputDevice device) override {
    return DeclareUinputDevice(
        device, [fd](unsigned long request, unsigned long arg) { return Ioctl(fd, request, arg); });
  }
  void Destroy(int fd) override { Ioctl(fd, UI_DEV_DESTROY, 0); }
};

}  // namespace

bool DeclareUinputDevice(UinputDevice device, const UinputControl& control) {
  return device == UinputDevice::KeyboardMouse ? DeclareKeyboardMouse(control)
                                               : DeclareAbsolutePointer(control);
}

std::unique_ptr<UinputSetup> MakeKernelUinputSetup() {
  return std::make_unique<KernelUinputSetup>();
}

std::unique_ptr<InputBackend> MakeUinputBackend(int keyboard_fd, int pointer_fd,
                                                std::unique_ptr<UinputSetup> setup,
                                                const LetterKeys& letters) {
  const bool keyboard = setup->Create(keyboard_fd, UinputDevice::KeyboardMouse);
  const bool pointer = keyboard && setup->Create(pointer_fd, UinputDevice::AbsolutePointer);
  if (!pointer) {
    if (keyboard) setup->Destroy(keyboard_fd);
    close(keyboard_fd);
    close(pointer_fd);
    return nullptr;
  }
  return std::make_unique<UinputBackend>(keyboard_fd, pointer_fd, std::move(setup), letters);
}

std::unique_ptr<InputBackend> OpenUinputBackend(const std::string& path, const LetterKeys& letters,
                                                std::string* why) {
  auto fail = [why, &path](const std::string& text) {
    if (why) *why = text;
    return nullptr;
  };
  const int keyboard_fd = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (keyboard_fd < 0) return fail(path + ": " + std::strerror(errno));
  const int pointer_fd = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (pointer_fd < 0) {
    const int error = errno;
    close(keyboard_fd);
    return fail(path + ": " + std::strerror(error));
  }
  auto backend = MakeUinputBackend(keyboard_fd, pointer_fd, MakeKernelUinputSetup(), letters);
  if (!backend) return fail(path + ": the kernel refused the virtual devices");
  return backend;
}

}  // namespace quorvex
