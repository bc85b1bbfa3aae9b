// SPDX-License-Identifier: GPL-3.0-or-later
// A key captured on one keyboard layout and replayed through XTest types the same symbol: the
// capture turns the key press into a virtual key as Windows would, and the replay finds the key
// on the layout now set (setxkbmap on the test's own X server).

#include <gtest/gtest.h>

// After the test framework: Xlib's macros (None, Bool) clash with its names.
#include <X11/XKBlib.h>
#include <X11/keysym.h>

#include <memory>

#include "captured_key.h"
#include "input/input_ops.h"
#include "platform/x11/input_backend_xtest.h"
#include "support/run_program.h"
#include "support/x_probe.h"
#include "support/xvfb.h"

namespace quorvex {

namespace {

struct Case {
  const char* layout;
  int qt_key;     // what Qt reports as the event's key
  KeySym keysym;  // the symbol the key types on the layout, unshifted
  uint16_t vk;    // what the capture stores
};

const Case kCases[] = {
    {"us", 'A', XK_a, 'A'},
    {"us", 0x3B, XK_semicolon, 0xBA},
    {"de", 0x2B, XK_plus, 0xDD},
    {"de", 0x23, XK_numbersign, 0xDC},
    {"de", 'Z', XK_z, 'Z'},
    {"de", 'Y', XK_y, 'Y'},
    {"fr", 0x26, XK_ampersand, '1'},
    {"fr", 'A', XK_a, 'A'},
    {"ru", 0x0424, XK_Cyrillic_ef, 'A'},
    {"us", 'Z', XK_z, 'Z'},  // and back: the replay follows the layout again
};

TEST(KeyLayoutRoundTrip, TheSymbolReplayedIsTheOneCaptured) {
  Xvfb server(1280, 1024);
  if (!server.ok()) GTEST_SKIP() << "Xvfb did not start";
  // One backend for all layouts: it must see each change of the keymap.
  std::unique_ptr<InputBackend> in = OpenXTestBackend(server.display().c_str());
  ASSERT_NE(in, nullptr);
  for (const Case& c : kCases) {
    ASSERT_EQ(RunProgram(server.display(), {"setxkbmap", c.layout}), 0) << c.layout;
    XProbe probe(server.display());  // a fresh client, reading the keymap as it is now
    const KeyCode keycode = XKeysymToKeycode(probe.d, c.keysym);
    ASSERT_NE(keycode, 0) << c.layout << " has no key for keysym 0x" << std::hex << c.keysym;

    const CapturedVk captured = CapturedKey(c.qt_key, keycode, static_cast<uint32_t>(c.keysym));
    EXPECT_EQ(captured.vk, c.vk) << c.layout << " keysym 0x" << std::hex << c.keysym;

    probe.OpenWindow(KeyPressMask);
    probe.Drain();
    SendKeyHit(*in, static_cast<uint8_t>(captured.vk), captured.mods);
    std::optional<XEvent> press;
    do {
      press = probe.NextEvent();  // past the keymap's own notices
    } while (press && press->type != KeyPress);
    ASSERT_TRUE(press.has_value()) << c.layout << ": no key arrived";
    EXPECT_EQ(XkbKeycodeToKeysym(probe.d, static_cast<KeyCode>(press->xkey.keycode), 0, 0),
              c.keysym)
        << c.layout << " vk 0x" << std::hex << captured.vk;
  }
}

}  // namespace

}  // namespace quorvex
