// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Every control carries its design name as its objectName, so that tests and the translation
// find it by that name.

#include <QString>

namespace quorvex {

template <typename W>
W* Named(W* widget, const char* name) {
  widget->setObjectName(QString::fromLatin1(name));
  return widget;
}

}  // namespace quorvex
