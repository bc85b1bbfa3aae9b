// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A small bar that shows where the phone's tilt stands against an axis rule's range: the scale
// of the range bars (-1000..1000), the rule's range shaded, and the latest value as a line, green
// inside the range (where the rule acts) and red outside it.

#include <QWidget>

namespace quorvex {

class AxisValueBar : public QWidget {
 public:
  static constexpr int kScale = 1000;

  explicit AxisValueBar(QWidget* parent);
  // Repaints only when something shown changed.
  void Show(int range_from, int range_to, int value);

  int value() const { return value_; }
  // Strictly between the ends, as the reaction engine takes the range.
  bool InRange() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int XOf(int value) const;

  int from_ = -kScale, to_ = kScale, value_ = 0;
};

}  // namespace quorvex
