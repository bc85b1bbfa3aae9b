// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/status_mailbox.h"

#include <QMetaObject>
#include <QObject>
#include <utility>

namespace quorvex {

void StatusMailbox::Put(const ControllerStatus& status) {
  std::lock_guard lock(mutex_);
  latest_ = status;
  Wake();
}

std::optional<ControllerStatus> StatusMailbox::Take() {
  std::lock_guard lock(mutex_);
  woken_ = false;
  return std::exchange(latest_, std::nullopt);
}

void StatusMailbox::SetReceiver(QObject* receiver, std::function<void()> wake) {
  std::lock_guard lock(mutex_);
  receiver_ = receiver;
  wake_ = std::move(wake);
  woken_ = false;
  if (latest_) Wake();
}

void StatusMailbox::Wake() {
  if (woken_ || receiver_ == nullptr) return;
  woken_ = true;
  QMetaObject::invokeMethod(receiver_, wake_, Qt::QueuedConnection);
}

}  // namespace quorvex
