// SPDX-License-Identifier: GPL-3.0-or-later
// Key capture of the reaction key box: the next key pressed while the box has the focus becomes
// the edited rule's reaction key, with the modifiers held at that moment.

#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QObject>

#include "gui/mode_editor.h"
#include "gui/qt_key_to_vk.h"
#include "modes/key_names.h"

namespace quorvex {

namespace {

// Passes every key press of the box on to `key_down` and lets the box have it as well.
class KeyDownFilter final : public QObject {
 public:
  KeyDownFilter(QObject* parent, std::function<void(const QKeyEvent&)> key_down)
      : QObject(parent), key_down_(std::move(key_down)) {}

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::KeyPress) key_down_(static_cast<const QKeyEvent&>(*event));
    return QObject::eventFilter(watched, event);
  }

 private:
  std::function<void(const QKeyEvent&)> key_down_;
};

}  // namespace

void ModeEditor::InstallKeyCapture() {
  auto* filter = new KeyDownFilter(eReactionKey_, [this](const QKeyEvent& event) {
    const VkKey key = QtKeyToVk(event);
    // A key that has no virtual-key code here would store a rule that presses nothing.
    if (key.vk != 0) eReactionKeyKeyDown(key.vk, key.mods);
  });
  eReactionKey_->installEventFilter(filter);
}

// Showing a selected rule's key runs this too; it then writes back the values it shows.
void ModeEditor::eReactionKeyKeyDown(uint16_t code, uint8_t modifiers) {
  modifiers &= kModShift | kModAlt | kModCtrl;
  eReactionKey_->setText(QString::fromStdString(KeyCaptionText(code, modifiers)));
  Store([code, modifiers](Akcja& rule) {
    rule.reaction_key = code;
    rule.reaction_shift = modifiers;
  });
  Label5_->setNum(int(code));
  Label5_->show();
}

}  // namespace quorvex
