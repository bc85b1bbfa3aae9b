// Input on an X11 display through XTest. Virtual keys become keysyms, then the display's
// keycodes; the wheel is buttons 4 and 5. One connection serves every thread under a mutex, and
// each event is synchronised with the server before the call returns, so that events from the
// window's thread and the reaction thread reach the server whole and in call order.

#include "input/input_backend_xtest.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <cstdint>
#include <mutex>

#include "input/vk_table.h"

namespace quorvex {

namespace {

constexpr int kWheelNotch = 120;
constexpr unsigned kWheelAway = 4, kWheelToward = 5;
constexpr unsigned kXButton[] = {1, 3, 2};  // left, right, middle

struct DisplayCloser {
  void operator()(Display* d) const { XCloseDisplay(d); }
};

class XTestBackend final : public InputBackend {
 public:
  explicit XTestBackend(Display* display) : display_(display) {}

  void Key(uint8_t vk, uint32_t flags) override { Press(vk, (flags & kKeyUp) == 0); }
  void Modifier(uint8_t vk, bool up) override { Press(vk, !up); }

  void Button(int button, bool down) override {
    if (button < 0 || button > 2) return;
    std::lock_guard lock(mutex_);
    XTestFakeButtonEvent(display_.get(), kXButton[button], down, CurrentTime);
    XSync(display_.get(), False);
  }

  void MoveBy(int dx, int dy) override {
    std::lock_guard lock(mutex_);
    XTestFakeRelativeMotionEvent(display_.get(), To16(dx), To16(dy), CurrentTime);
    XSync(display_.get(), False);
  }

  void MoveTo(int x, int y) override {
    std::lock_guard lock(mutex_);
    Display* d = display_.get();
    const int screen = DefaultScreen(d);
    XTestFakeMotionEvent(d, screen, FromAbsolute(x, DisplayWidth(d, screen)),
                         FromAbsolute(y, DisplayHeight(d, screen)), CurrentTime);
    XSync(d, False);
  }

  void Wheel(int amount) override {
    std::lock_guard lock(mutex_);
    // A part of a notch waits for the rest to arrive with a later call.
    wheel_remainder_ += amount;
    const int64_t notches = wheel_remainder_ / kWheelNotch;
    wheel_remainder_ -= notches * kWheelNotch;
    const unsigned x_button = notches > 0 ? kWheelAway : kWheelToward;
    for (int64_t i = 0; i < (notches > 0 ? notches : -notches); ++i) {
      XTestFakeButtonEvent(display_.get(), x_button, True, CurrentTime);
      XTestFakeButtonEvent(display_.get(), x_button, False, CurrentTime);
    }
    if (notches != 0) XSync(display_.get(), False);
  }

  // Kept on the screen here: the protocol carries 16 bits, and a pixel beyond them would wrap
  // to the far side of the screen.
  void SetPointer(int x, int y) override {
    std::lock_guard lock(mutex_);
    Display* d = display_.get();
    const int screen = DefaultScreen(d);
    XTestFakeMotionEvent(d, screen, std::clamp(x, 0, DisplayWidth(d, screen) - 1),
                         std::clamp(y, 0, DisplayHeight(d, screen) - 1), CurrentTime);
    XSync(d, False);
  }

  bool ScreenSize(int& width, int& height) override {
    std::lock_guard lock(mutex_);
    Display* d = display_.get();
    width = DisplayWidth(d, DefaultScreen(d));
    height = DisplayHeight(d, DefaultScreen(d));
    return true;
  }

  bool PointerPos(int& x, int& y) override {
    std::lock_guard lock(mutex_);
    Display* d = display_.get();
    Window root, child;
    int wx, wy;
    unsigned mask;
    return XQueryPointer(d, DefaultRootWindow(d), &root, &child, &x, &y, &wx, &wy, &mask);
  }

 private:
  // A value of the 0..65535 scale as the nearest pixel, so that the pixel a caller scaled
  // comes back unchanged.
  static int FromAbsolute(int v, int size) {
    const int64_t pixel = (int64_t{std::max(v, 0)} * size + 32767) / 65535;
    return static_cast<int>(std::min<int64_t>(pixel, size - 1));
  }

  // A relative step within the protocol's 16 bits, so that a long move keeps its direction.
  static int To16(int v) { return std::clamp(v, -32767, 32767); }

  void Press(uint8_t vk, bool down) {
    const KeySym keysym = VkToKeysym(vk);
    if (keysym == 0) return;
    std::lock_guard lock(mutex_);
    const KeyCode code = XKeysymToKeycode(display_.get(), keysym);
    if (code == 0) return;  // the display's keyboard has no such key
    XTestFakeKeyEvent(display_.get(), code, down, CurrentTime);
    XSync(display_.get(), False);
  }

  std::mutex mutex_;  // guards display_ and wheel_remainder_; every injecting thread takes it
  std::unique_ptr<Display, DisplayCloser> display_;
  int64_t wheel_remainder_ = 0;  // wheel units short of a whole notch
};

}  // namespace

std::unique_ptr<InputBackend> OpenXTestBackend(const char* display_name) {
  std::unique_ptr<Display, DisplayCloser> display(XOpenDisplay(display_name));
  if (!display) return nullptr;
  int event_base, error_base, major, minor;
  if (!XTestQueryExtension(display.get(), &event_base, &error_base, &major, &minor)) {
    return nullptr;
  }
  return std::make_unique<XTestBackend>(display.release());
}

}  // namespace quorvex
