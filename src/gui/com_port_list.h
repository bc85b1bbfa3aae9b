// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The port list "Ports": one radio button per port, showing its kind and name ("Bluetooth
// (rfcomm0)", "pseudo terminal (pts/4)") with the full path as its hint, in the group's layout. The
// selection belongs to the path: a rebuilt list keeps it on the same port.

#include <functional>
#include <string>
#include <utility>
#include <vector>

class QButtonGroup;
class QGroupBox;
class QLabel;
class QRadioButton;

namespace quorvex {

class ComPortList {
 public:
  // `describe` names a port for the list; empty: DescribePort of the system's view of it.
  ComPortList(QGroupBox& group, QButtonGroup& buttons,
              std::function<std::string(const std::string& path)> describe = {});

  void Rebuild(const std::vector<std::string>& ports);
  int Count() const;
  std::string Item(int index) const;  // the path of an item
  int Selected() const;               // -1 when none is selected
  // Selects an item (-1: none) and repaints the list at once.
  void Select(int index);
  std::string SelectedPath() const { return Item(Selected()); }
  void SelectPath(const std::string& path);
  // Lists the ports that cannot be used now below the others, each with why, greyed.
  void ShowUnavailable(const std::vector<std::pair<std::string, std::string>>& ports);
  QRadioButton* Button(int index) const;

 private:
  QGroupBox& group_;
  QButtonGroup& buttons_;
  std::function<std::string(const std::string&)> describe_;
  std::vector<QRadioButton*> items_;
  std::vector<std::string> paths_;
  std::vector<std::pair<std::string, std::string>> unavailable_;
  std::vector<QLabel*> unavailable_items_;
};

}  // namespace quorvex
