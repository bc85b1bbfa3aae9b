// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// One axis of the readout: a slider that shows the sample and takes no input. It is repainted
// up to ten times a second, so it paints itself plainly, a groove and a mark where the style's
// handle would stand, instead of through the style's cached pictures.

#include <QSlider>

namespace quorvex {

class ReadoutBar : public QSlider {
 public:
  ReadoutBar(Qt::Orientation orientation, QWidget* parent);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace quorvex
