// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/axis_value_bar.h"

#include <QPainter>
#include <algorithm>

namespace quorvex {

AxisValueBar::AxisValueBar(QWidget* parent) : QWidget(parent) {}

void AxisValueBar::Show(int range_from, int range_to, int value) {
  const int from = std::min(range_from, range_to), to = std::max(range_from, range_to);
  if (from == from_ && to == to_ && value == value_) return;
  from_ = from;
  to_ = to;
  value_ = value;
  update();
}

bool AxisValueBar::InRange() const {
  return value_ > from_ && value_ < to_;
}

int AxisValueBar::XOf(int value) const {
  const int v = std::clamp(value, -kScale, kScale);
  return (v + kScale) * (width() - 1) / (2 * kScale);
}

void AxisValueBar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QRect all = rect().adjusted(0, 0, -1, -1);
  p.fillRect(all, palette().base());
  p.fillRect(QRect(QPoint(XOf(from_), 1), QPoint(XOf(to_), height() - 2)), QColor(160, 190, 240));
  p.setPen(palette().mid().color());
  p.drawRect(all);
  p.drawLine(XOf(0), 0, XOf(0), height() / 3);
  p.setPen(QPen(InRange() ? QColor(0, 150, 0) : QColor(200, 0, 0), 2));
  p.drawLine(XOf(value_), 0, XOf(value_), height());
}

}  // namespace quorvex
