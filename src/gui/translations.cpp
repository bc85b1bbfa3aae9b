// SPDX-License-Identifier: GPL-3.0-or-later
// The translations for the user's locale: the program's own, built into it, and Qt's, from
// where Qt keeps them.

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include "gui/main_window.h"

namespace quorvex {

void InstallTranslations(QApplication& app) {
  const QLocale locale;
  auto* own = new QTranslator(&app);
  if (own->load(locale, QStringLiteral("quorvex"), QStringLiteral("_"), QStringLiteral(":/i18n"))) {
    QCoreApplication::installTranslator(own);
  } else {
    delete own;
  }
  auto* qt = new QTranslator(&app);
  if (qt->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
               QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    QCoreApplication::installTranslator(qt);
  } else {
    delete qt;
  }
}

}  // namespace quorvex
