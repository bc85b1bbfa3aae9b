// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/com_port_list.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QRadioButton>

#include "serial/port_kind.h"

namespace quorvex {

ComPortList::ComPortList(QGroupBox& group, QButtonGroup& buttons,
                         std::function<std::string(const std::string& path)> describe)
    : group_(group), buttons_(buttons), describe_(std::move(describe)) {
  if (!describe_) describe_ = [](const std::string& path) { return DescribePort(path).name; };
}

void ComPortList::Rebuild(const std::vector<std::string>& ports) {
  const std::string selected = SelectedPath();
  for (QRadioButton* item : items_) {
    buttons_.removeButton(item);
    group_.layout()->removeWidget(item);
    item->hide();
    item->deleteLater();  // the sweep may be running inside one of its signals
  }
  items_.clear();
  paths_ = ports;
  for (const std::string& port : ports) {
    const std::string name = describe_(port);
    auto* item = new QRadioButton(QString::fromStdString(name.empty() ? port : name), &group_);
    item->setObjectName(QStringLiteral("rgCOMItem%1").arg(items_.size()));
    item->setToolTip(QString::fromStdString(port));
    buttons_.addButton(item, int(items_.size()));
    group_.layout()->addWidget(item);
    items_.push_back(item);
  }
  if (!selected.empty()) SelectPath(selected);
  // The ports that cannot be used stay below the others.
  ShowUnavailable(std::exchange(unavailable_, {}));
}

void ComPortList::ShowUnavailable(const std::vector<std::pair<std::string, std::string>>& ports) {
  if (ports == unavailable_) return;
  unavailable_ = ports;
  for (QLabel* item : unavailable_items_) {
    group_.layout()->removeWidget(item);
    item->hide();
    item->deleteLater();
  }
  unavailable_items_.clear();
  for (const auto& [path, reason] : ports) {
    const std::string name = describe_(path);
    auto* item =
        new QLabel(QString::fromStdString((name.empty() ? path : name) + ": " + reason), &group_);
    item->setObjectName(QStringLiteral("rgCOMUnavailable%1").arg(unavailable_items_.size()));
    item->setToolTip(QString::fromStdString(path));
    item->setEnabled(false);
    item->setWordWrap(true);
    // The reason wraps in the list's width rather than widening it.
    item->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    group_.layout()->addWidget(item);
    unavailable_items_.push_back(item);
  }
}

void ComPortList::SelectPath(const std::string& path) {
  int index = -1;
  for (int i = 0; i < Count(); ++i) {
    if (Item(i) == path) index = i;
  }
  Select(index);
}

int ComPortList::Count() const {
  return int(items_.size());
}

std::string ComPortList::Item(int index) const {
  if (index < 0 || index >= Count()) return "";
  return paths_[size_t(index)];
}

QRadioButton* ComPortList::Button(int index) const {
  if (index < 0 || index >= Count()) return nullptr;
  return items_[size_t(index)];
}

int ComPortList::Selected() const {
  for (int i = 0; i < Count(); ++i) {
    if (items_[size_t(i)]->isChecked()) return i;
  }
  return -1;
}

void ComPortList::Select(int index) {
  if (index >= 0 && index < Count()) {
    items_[size_t(index)]->setChecked(true);
  } else if (QAbstractButton* checked = buttons_.checkedButton()) {
    // An exclusive group cannot uncheck its last button by itself.
    buttons_.setExclusive(false);
    checked->setChecked(false);
    buttons_.setExclusive(true);
  }
  group_.repaint();
}

}  // namespace quorvex
