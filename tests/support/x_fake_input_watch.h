// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Which fake key events the clients of an X server asked for through XTest, seen with the RECORD
// extension. The X server lets go of whatever a client held when the client goes away, so a key
// found up after a program ended says nothing of the program; its own release request does.
// Include it after every C++ header: Xlib's macros clash with words those use.

#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <X11/extensions/record.h>
#include <X11/extensions/xtestproto.h>

#include <string>
#include <utility>
#include <vector>

namespace quorvex {

class XFakeInputWatch {
 public:
  // ok() is false when the server has no RECORD or no XTEST.
  explicit XFakeInputWatch(const std::string& display_name) {
    control_ = XOpenDisplay(display_name.c_str());
    data_ = XOpenDisplay(display_name.c_str());
    int major = 0, first_event, first_error, version_major, version_minor;
    if (!control_ || !data_ ||
        !XQueryExtension(control_, "XTEST", &major, &first_event, &first_error) ||
        !XRecordQueryVersion(control_, &version_major, &version_minor)) {
      return;
    }
    XRecordRange* range = XRecordAllocRange();
    range->ext_requests.ext_major = {static_cast<unsigned char>(major),
                                     static_cast<unsigned char>(major)};
    range->ext_requests.ext_minor = {X_XTestFakeInput, X_XTestFakeInput};
    XRecordClientSpec clients = XRecordAllClients;
    context_ = XRecordCreateContext(control_, 0, &clients, 1, &range, 1);
    XFree(range);
    XSync(control_, False);
    ok_ = context_ != 0 &&
          XRecordEnableContextAsync(data_, context_, &Recorded, reinterpret_cast<XPointer>(this));
    XFlush(data_);
  }
  ~XFakeInputWatch() {
    if (context_) {
      XRecordDisableContext(control_, context_);
      XSync(control_, False);
      XRecordFreeContext(control_, context_);
    }
    if (data_) XCloseDisplay(data_);
    if (control_) XCloseDisplay(control_);
  }
  XFakeInputWatch(const XFakeInputWatch&) = delete;
  XFakeInputWatch& operator=(const XFakeInputWatch&) = delete;

  bool ok() const { return ok_; }

  // How many fake events of `type` (KeyPress, KeyRelease) for `keycode` were asked for so far.
  int Count(int type, int keycode) {
    XRecordProcessReplies(data_);
    int count = 0;
    for (const auto& [t, code] : seen_) count += t == type && code == keycode;
    return count;
  }

  // How many fake events of `type` (MotionNotify, say) were asked for so far, whatever their
  // detail.
  int Count(int type) {
    XRecordProcessReplies(data_);
    int count = 0;
    for (const auto& [t, code] : seen_) count += t == type;
    return count;
  }

 private:
  static void Recorded(XPointer self, XRecordInterceptData* data) {
    // A FakeInput request: major, minor, length (2 bytes), then the event's type and detail.
    if (data->category == XRecordFromClient && data->data_len * 4 >= 8) {
      reinterpret_cast<XFakeInputWatch*>(self)->seen_.emplace_back(data->data[4], data->data[5]);
    }
    XRecordFreeData(data);
  }

  Display* control_ = nullptr;
  Display* data_ = nullptr;
  XRecordContext context_ = 0;
  bool ok_ = false;
  std::vector<std::pair<int, int>> seen_;
};

}  // namespace quorvex
