// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/search_hint.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <QUrl>
#include <algorithm>
#include <optional>

#include "devices/device_registry.h"

namespace quorvex {

namespace {

QString Link(const QString& guide_dir, const char* file) {
  const QString path = GuidePath(guide_dir, file);
  return QStringLiteral("<a href=\"%1\">%2</a>")
      .arg(QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded).toHtmlEscaped(),
           QString::fromLatin1(file));
}

QString Escaped(const std::string& text) {
  return QString::fromStdString(text).toHtmlEscaped();
}

}  // namespace

bool IsPermissionDenied(const std::string& reason) {
  return QString::fromStdString(reason).contains(QStringLiteral("permission denied"),
                                                 Qt::CaseInsensitive);
}

QString GuidePath(const QString& guide_dir, const char* file) {
  return QDir(guide_dir).filePath(QString::fromLatin1(file));
}

QString GuideFolder(const std::string& exe_dir) {
  const QString installed =
      QDir::cleanPath(QString::fromStdString(exe_dir) + QStringLiteral("/../share/doc/quorvex"));
  if (QFileInfo::exists(installed + QStringLiteral("/permissions.md"))) return installed;
  const QString checkout = QStringLiteral(QUORVEX_SOURCE_DIR "/docs");
  if (QFileInfo::exists(checkout + QStringLiteral("/permissions.md"))) return checkout;
  return QStringLiteral("/usr/share/doc/quorvex");
}

QString SearchHintText(const SearchFacts& facts, const QString& guide_dir) {
  const auto start = [&guide_dir](const DeviceEntry& entry, const char* text) {
    return QCoreApplication::translate("quorvex::SearchHint", text)
        .arg(Link(guide_dir, entry.guide));
  };
  QStringList lines;
  if (const std::optional<DeviceKind> kind = DeviceKindNamed(facts.device)) {
    const DeviceEntry& entry = DeviceEntryOf(*kind);
    lines << start(entry, entry.start_alone);
  } else {
    lines << QCoreApplication::translate("quorvex::SearchHint", "The program can use:");
    for (const DeviceEntry& entry : Devices()) {
      if (entry.offered) lines << QStringLiteral("&bull; ") + start(entry, entry.start_item);
    }
  }
  QStringList searched;
  for (const std::string& port : facts.ports) searched << Escaped(port);
  for (const auto& [port, reason] : facts.unavailable) searched << Escaped(port);
  if (searched.isEmpty()) {
    lines << QCoreApplication::translate(
        "quorvex::SearchHint",
        "No serial port found yet: rfcomm, ttyACM and ttyUSB ports appear when a device "
        "is plugged in or bound.");
  } else {
    lines << QCoreApplication::translate("quorvex::SearchHint", "Ports searched: %1")
                 .arg(searched.join(QStringLiteral(", ")));
  }
  const bool denied = std::any_of(facts.unavailable.begin(), facts.unavailable.end(),
                                  [](const auto& port) { return IsPermissionDenied(port.second); });
  if (denied) {
    lines << QCoreApplication::translate(
                 "quorvex::SearchHint",
                 "A port that may not be opened: join its group, then log in again (guide: %1).")
                 .arg(Link(guide_dir, "permissions.md"));
  }
  return lines.join(QStringLiteral("<br>"));
}

}  // namespace quorvex
