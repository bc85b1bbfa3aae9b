// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/readout_bar.h"

#include <QPainter>
#include <QStyle>
#include <algorithm>

namespace quorvex {

namespace {

constexpr int kMarkLength = 10;  // along the groove, in pixels
constexpr int kGrooveWidth = 4;

}  // namespace

ReadoutBar::ReadoutBar(Qt::Orientation orientation, QWidget* parent)
    : QSlider(orientation, parent) {}

void ReadoutBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const bool horizontal = orientation() == Qt::Horizontal;
  const int length = horizontal ? width() : height();
  const int across = horizontal ? height() : width();
  // As a slider places its handle: a vertical one has its maximum at the top.
  const bool upside_down = horizontal
                               ? invertedAppearance() != (layoutDirection() == Qt::RightToLeft)
                               : !invertedAppearance();
  const int at = QStyle::sliderPositionFromValue(minimum(), maximum(), value(),
                                                 std::max(0, length - kMarkLength), upside_down);
  const QRect groove(0, (across - kGrooveWidth) / 2, length, kGrooveWidth);
  const QRect mark(at, 1, kMarkLength, std::max(1, across - 2));
  const auto oriented = [&](const QRect& r) {
    return horizontal ? r : QRect(r.y(), r.x(), r.height(), r.width());
  };
  painter.fillRect(oriented(groove), palette().mid());
  painter.fillRect(oriented(mark), palette().dark());
}

}  // namespace quorvex
