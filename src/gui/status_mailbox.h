// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Where the controller's statuses wait for the window. The controller puts each new status on
// its own thread; the window is woken once for any number of them and takes the newest, so a
// burst of statuses costs the window one event, however busy it is.

#include <functional>
#include <mutex>
#include <optional>

#include "session/controller_status.h"

class QObject;

namespace quorvex {

class StatusMailbox {
 public:
  // Any thread: keeps `status` as the newest, and queues one wake to the receiver when none
  // waits yet.
  void Put(const ControllerStatus& status);
  // The receiver's thread: the newest status once, or nothing when none came since.
  std::optional<ControllerStatus> Take();
  // The receiver's thread: who is woken, on its own thread, and how; null stops the wakes.
  // A status that came before a receiver was set wakes it at once.
  void SetReceiver(QObject* receiver, std::function<void()> wake);

 private:
  void Wake();  // with mutex_ held

  std::mutex mutex_;  // guards everything below; taken by Put, Take and SetReceiver
  std::optional<ControllerStatus> latest_;
  bool woken_ = false;  // a wake is queued and the receiver has not taken since
  QObject* receiver_ = nullptr;
  std::function<void()> wake_;
};

}  // namespace quorvex
