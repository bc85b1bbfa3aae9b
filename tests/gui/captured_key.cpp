// SPDX-License-Identifier: GPL-3.0-or-later
#include "captured_key.h"

#include <QKeyEvent>

#include "gui/qt_key_to_vk.h"

namespace quorvex {

CapturedVk CapturedKey(int qt_key, uint32_t keycode, uint32_t keysym) {
  const QKeyEvent event(QEvent::KeyPress, qt_key, Qt::NoModifier, keycode, keysym, 0);
  const VkKey key = QtKeyToVk(event);
  return {key.vk, key.mods};
}

}  // namespace quorvex
