#include "gui/old_modes_question.h"

#include <QMessageBox>
#include <QString>
#include <filesystem>

#include "modes/old_modes.h"

namespace quorvex {

void AskToMoveOldModes(QWidget* parent, const std::vector<std::string>& files,
                       const std::string& modes_dir,
                       std::function<void(const std::vector<std::string>& names)> moved,
                       std::function<void(const std::string& text)> show_error) {
  std::string list;
  for (const std::string& f : files) list += "\n" + f;
  const std::string text = "User modes were found in the working folder:" + list +
                           "\n\nMove them to " + modes_dir + ", where user modes are kept now?";
  auto* box =
      new QMessageBox(QMessageBox::Question, QStringLiteral("Quorvex"),
                      QString::fromStdString(text), QMessageBox::Yes | QMessageBox::No, parent);
  box->setObjectName(QStringLiteral("oldModesQuestion"));
  box->setAttribute(Qt::WA_DeleteOnClose);
  QObject::connect(box, &QMessageBox::accepted, box, [=] {
    std::vector<std::string> names;
    for (const std::string& f : files) {
      if (const auto failed = MoveOldModeFile(f, modes_dir)) {
        show_error("Cannot move " + f + ": " + *failed);
      } else {
        names.push_back(std::filesystem::path(f).stem().string());
      }
    }
    moved(names);
  });
  box->open();
}

}  // namespace quorvex
