// Key state from the X server: XQueryKeymap for keys, the button mask of XQueryPointer for the
// right button. The keymap of the previous poll is kept, so that a key that went down between
// two polls counts as pressed once. A press and release that both fall between two polls is not
// seen; the polls come every 50 ms, shorter than a key tap.

#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <bitset>
#include <vector>

#include "input/vk_table.h"
#include "session/key_state.h"

namespace {

constexpr uint32_t kVkShift = 0x10, kVkControl = 0x11, kVkMenu = 0x12;

class X11KeyState final : public KeyState {
 public:
  explicit X11KeyState(Display* display) : display_(display) { was_down_ = Keymap(); }
  ~X11KeyState() override { XCloseDisplay(display_); }
  X11KeyState(const X11KeyState&) = delete;
  X11KeyState& operator=(const X11KeyState&) = delete;

  bool PressedSincePreviousPoll(uint32_t vk) override {
    const std::bitset<256> down = Keymap();
    bool pressed = false;
    for (KeyCode code : KeyCodes(vk)) {
      if (down[code] && !was_down_[code]) pressed = true;
      was_down_[code] = down[code];
    }
    return pressed;
  }

  bool RightButtonDown() override {
    unsigned mask = 0;
    return QueryPointer(nullptr, nullptr, &mask) && (mask & Button3Mask) != 0;
  }

  bool PointerPos(int* x, int* y) override { return QueryPointer(x, y, nullptr); }

 private:
  std::bitset<256> Keymap() {
    char keys[32] = {};
    XQueryKeymap(display_, keys);
    std::bitset<256> down;
    for (int i = 0; i < 256; ++i) down[i] = (keys[i / 8] >> (i % 8)) & 1;
    return down;
  }

  // The display's keycodes of a virtual key; the generic SHIFT, CONTROL and MENU are either hand's.
  std::vector<KeyCode> KeyCodes(uint32_t vk) {
    std::vector<KeyCode> codes;
    if (vk > 0xFF) return codes;
    auto add = [&](uint32_t keysym) {
      if (keysym == 0) return;
      if (KeyCode code = XKeysymToKeycode(display_, keysym)) codes.push_back(code);
    };
    add(VkToKeysym(static_cast<uint8_t>(vk)));
    if (vk == kVkShift) add(XK_Shift_R);
    if (vk == kVkControl) add(XK_Control_R);
    if (vk == kVkMenu) add(XK_Alt_R);
    return codes;
  }

  bool QueryPointer(int* x, int* y, unsigned* mask) {
    Window root = 0, child = 0;
    int root_x = 0, root_y = 0, win_x = 0, win_y = 0;
    unsigned buttons = 0;
    if (!XQueryPointer(display_, DefaultRootWindow(display_), &root, &child, &root_x, &root_y,
                       &win_x, &win_y, &buttons))
      return false;  // the pointer is on another screen
    if (x) *x = root_x;
    if (y) *y = root_y;
    if (mask) *mask = buttons;
    return true;
  }

  Display* display_;
  std::bitset<256> was_down_;  // per keycode: down at the previous poll of its key
};

}  // namespace

std::unique_ptr<KeyState> OpenX11KeyState(const char* display_name) {
  Display* display = XOpenDisplay(display_name);
  if (!display) return nullptr;
  return std::make_unique<X11KeyState>(display);
}

std::unique_ptr<KeyState> OpenKeyState() {
  if (std::unique_ptr<KeyState> x11 = OpenX11KeyState(nullptr)) return x11;
  return std::make_unique<NullKeyState>();
}
