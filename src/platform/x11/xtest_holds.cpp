// SPDX-License-Identifier: GPL-3.0-or-later
// The held keys and buttons are read from the XTest devices themselves (XInput's device state),
// not from the core keymap, which merges every keyboard: a key that the user holds on a real
// keyboard is no key of ours to release.

#include "platform/x11/xtest_holds.h"

#include <X11/Xlib.h>
#include <X11/extensions/XInput.h>
#include <X11/extensions/XTest.h>

#include <cstring>
#include <memory>

namespace quorvex {

namespace {

constexpr const char* kXTestKeyboard = "Virtual core XTEST keyboard";
constexpr const char* kXTestPointer = "Virtual core XTEST pointer";

struct DisplayCloser {
  void operator()(Display* d) const { XCloseDisplay(d); }
};

bool BitSet(const char* bits, int index) {
  return (static_cast<unsigned char>(bits[index / 8]) >> (index % 8)) & 1;
}

// Sends the release of every key and button that the device `id` holds now.
void ReleaseHeldOf(Display* d, XID id, XTestHolds& released) {
  XDevice* device = XOpenDevice(d, id);
  if (!device) return;
  if (XDeviceState* state = XQueryDeviceState(d, device)) {
    XInputClass* c = state->data;
    for (int i = 0; i < state->num_classes; ++i) {
      if (c->c_class == KeyClass) {
        const auto* keys = reinterpret_cast<XKeyState*>(c);
        for (int code = 8; code < keys->num_keys && code < 256; ++code) {
          if (!BitSet(keys->keys, code)) continue;
          XTestFakeKeyEvent(d, static_cast<unsigned>(code), False, CurrentTime);
          ++released.keys;
        }
      } else if (c->c_class == ButtonClass) {
        const auto* buttons = reinterpret_cast<XButtonState*>(c);
        for (int button = 1; button <= buttons->num_buttons && button < 256; ++button) {
          if (!BitSet(buttons->buttons, button)) continue;
          XTestFakeButtonEvent(d, static_cast<unsigned>(button), False, CurrentTime);
          ++released.buttons;
        }
      }
      c = reinterpret_cast<XInputClass*>(reinterpret_cast<char*>(c) + c->length);
    }
    XFreeDeviceState(state);
  }
  XCloseDevice(d, device);
}

}  // namespace

XTestHolds ReleaseXTestHolds(const char* display_name) {
  XTestHolds released;
  std::unique_ptr<Display, DisplayCloser> display(XOpenDisplay(display_name));
  if (!display) return released;
  Display* d = display.get();
  int opcode, event, error, major, minor;
  if (!XQueryExtension(d, "XInputExtension", &opcode, &event, &error) ||
      !XTestQueryExtension(d, &event, &error, &major, &minor)) {
    return released;
  }
  int count = 0;
  XDeviceInfo* devices = XListInputDevices(d, &count);
  for (int i = 0; i < count; ++i) {
    const char* name = devices[i].name;
    if (name && (std::strcmp(name, kXTestKeyboard) == 0 || std::strcmp(name, kXTestPointer) == 0)) {
      ReleaseHeldOf(d, devices[i].id, released);
    }
  }
  if (devices) XFreeDeviceList(devices);
  XSync(d, False);
  return released;
}

}  // namespace quorvex
