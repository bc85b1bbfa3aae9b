// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/old_modes_question.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QString>
#include <filesystem>

#include "modes/old_modes.h"

namespace quorvex {

void AskToMoveOldModes(QWidget* parent, const std::vector<std::string>& files,
                       const std::string& modes_dir,
                       std::function<void(const std::vector<std::string>& names)> moved,
                       std::function<void(const std::string& text)> show_error) {
  QString list;
  for (const std::string& f : files) list += QLatin1Char('\n') + QString::fromStdString(f);
  const QString text =
      QCoreApplication::translate("quorvex::OldModesQuestion",
                                  "User modes were found in the working folder:%1\n\nMove them "
                                  "to %2, where user modes are kept now?")
          .arg(list, QString::fromStdString(modes_dir));
  auto* box = new QMessageBox(QMessageBox::Question, QStringLiteral("Quorvex"), text,
                              QMessageBox::Yes | QMessageBox::No, parent);
  box->setObjectName(QStringLiteral("oldModesQuestion"));
  box->setAttribute(Qt::WA_DeleteOnClose);
  QObject::connect(box, &QMessageBox::accepted, box, [=] {
    std::vector<std::string> names;
    for (const std::string& f : files) {
      if (const auto failed = MoveOldModeFile(f, modes_dir)) {
        show_error(QCoreApplication::translate("quorvex::OldModesQuestion", "Cannot move %1: %2")
                       .arg(QString::fromStdString(f), QString::fromStdString(*failed))
                       .toStdString());
      } else {
        names.push_back(std::filesystem::path(f).stem().string());
      }
    }
    moved(names);
  });
  box->open();
}

}  // namespace quorvex
