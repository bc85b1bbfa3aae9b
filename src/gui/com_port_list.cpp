#include "gui/com_port_list.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QRadioButton>

namespace quorvex {

namespace {
constexpr int kItemHeight = 14;
constexpr int kFirstItemTop = 15;
}  // namespace

int PortListHeight(int count) {
  return 14 * count + 18;
}

void ComPortList::Rebuild(const std::vector<std::string>& ports) {
  const std::string selected = SelectedPath();
  for (QRadioButton* item : items_) {
    buttons_.removeButton(item);
    item->hide();
    item->deleteLater();  // the sweep may be running inside one of its signals
  }
  items_.clear();
  for (const std::string& port : ports) {
    auto* item = new QRadioButton(QString::fromStdString(port), &group_);
    item->setObjectName(QStringLiteral("rgCOMItem%1").arg(items_.size()));
    item->setToolTip(item->text());  // a long path does not fit the list
    item->setGeometry(8, kFirstItemTop + kItemHeight * int(items_.size()), group_.width() - 12,
                      kItemHeight);
    buttons_.addButton(item, int(items_.size()));
    item->show();
    items_.push_back(item);
  }
  group_.resize(group_.width(), PortListHeight(int(ports.size())));
  if (!selected.empty()) SelectPath(selected);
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
  return items_[size_t(index)]->text().toStdString();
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
