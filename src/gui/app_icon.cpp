// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/app_icon.h"

#include "quorvex_version.h"

namespace quorvex {

QIcon AppIcon() {
  // The built-in sizes are rendered from the SVG at build time: Qt reads SVG only through a
  // plugin the program does not need otherwise.
  QIcon built_in;
  for (const int size : {16, 32, 64, 256}) {
    built_in.addFile(QStringLiteral(":/icon/%1.png").arg(size), QSize(size, size));
  }
  return QIcon::fromTheme(QLatin1String(kAppId), built_in);
}

}  // namespace quorvex
