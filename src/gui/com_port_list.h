#pragma once

// The port list "COMs": one radio button per port path, in a group 14 pixels per item plus 18
// high. The selection belongs to the path: a rebuilt list keeps it on the same port.

#include <string>
#include <vector>


class QButtonGroup;
class QGroupBox;
class QRadioButton;

namespace quorvex {

// Height in pixels of the port list holding `count` items.
int PortListHeight(int count);

class ComPortList {
 public:
  ComPortList(QGroupBox& group, QButtonGroup& buttons) : group_(group), buttons_(buttons) {}

  void Rebuild(const std::vector<std::string>& ports);
  int Count() const;
  std::string Item(int index) const;
  int Selected() const;  // -1 when none is selected
  // Selects an item (-1: none) and repaints the list at once.
  void Select(int index);
  std::string SelectedPath() const { return Item(Selected()); }
  void SelectPath(const std::string& path);

 private:
  QGroupBox& group_;
  QButtonGroup& buttons_;
  std::vector<QRadioButton*> items_;
};

}  // namespace quorvex
