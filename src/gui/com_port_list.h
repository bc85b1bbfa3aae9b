#pragma once

// The port list "COMs" as the connection manager sees it: one radio button per port path, in a
// group 14 pixels per item plus 18 high.

#include <string>
#include <vector>

#include "session/connection_manager.h"

class QButtonGroup;
class QGroupBox;
class QRadioButton;

namespace quorvex {

class ComPortList final : public PortListView {
 public:
  ComPortList(QGroupBox& group, QButtonGroup& buttons) : group_(group), buttons_(buttons) {}

  void Rebuild(const std::vector<std::string>& ports) override;
  int Count() const override;
  std::string Item(int index) const override;
  int Selected() const override;
  void Select(int index) override;

 private:
  QGroupBox& group_;
  QButtonGroup& buttons_;
  std::vector<QRadioButton*> items_;
};

}  // namespace quorvex
