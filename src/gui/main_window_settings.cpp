// SPDX-License-Identifier: GPL-3.0-or-later
// The settings applied to the controls at start-up, and gathered from them for the save.

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QScrollBar>
#include <algorithm>
#include <filesystem>
#include <string_view>

#include "core/diagnostics.h"
#include "gui/main_window.h"
#include "gui/mode_editor.h"
#include "gui/old_modes_question.h"
#include "gui/qt_key_to_vk.h"
#include "modes/atomic_file.h"
#include "modes/mode_search.h"
#include "modes/old_modes.h"
#include "modes/settings.h"
#include "session/session_controller.h"

namespace quorvex {

void MainWindow::LoadSettings() {
  // The controller starts with the same settings; the handlers that run here tell it again.
  const Settings& s = env.settings.main;
  // 1. Setting a check box to its other state runs its handler, as a user's click would.
  cbAuto_connect->setChecked(s.auto_connect);
  pause_vk_ = s.pause_key;
  rotation_ = s.rotation;
  // An item outside the list falls back to the PC keyboard rather than to no choice at all.
  cbPauseKey->setCurrentIndex(s.pause_on >= 0 && s.pause_on < cbPauseKey->count() ? s.pause_on : 0);
  // 2.
  cbLockRotation->setChecked(s.lock_rotation);
  cbRotation->setEnabled(s.lock_rotation);
  const int rotation_item = s.rotation / 90;
  if (rotation_item >= 0 && rotation_item < cbRotation->count()) {
    cbRotation->setCurrentIndex(rotation_item);
  }
  ePauseKey->setText(PauseKeyText(pause_vk_));
  cbPauseKeyChange();
  cbRotateKeys->setChecked(s.rotateKeys);
  cbRotateX->setChecked(s.rotate_phoneX);
  cbRotateY->setChecked(s.rotate_phoneY);
  sbSmooth->setValue(s.mouse_smooth);
  cbSound->setChecked(s.sound);
  const WindowSettings& w = env.settings.window;
  if (w.width > 0 && w.height > 0) saved_size_ = QSize(w.width, w.height);
  cbCloseToTray->setChecked(w.close_to_tray);
  cbDevice->setCurrentIndex(std::max(0, cbDevice->findData(QString::fromStdString(w.device))));
  // 3, 4, 5.
  editor->RemovePlaceholder();
  const auto report = [this](std::string_view why) {
    if (env.diag) env.diag->Report(DiagLevel::kWarning, why);
  };
  editor->AddModesToList(FindModes(env.modes_dir, report));
  // The saved mode is found by its name; a negative mode selects the Mouse mode, so that one
  // mode is always shown.
  // --mode NAME shows that mode instead; a name that is no mode leaves the saved one.
  const bool chosen = !env.start_mode.empty() && editor->FindMode(env.start_mode) >= 0;
  if (!chosen && !env.start_mode.empty() && env.diag) {
    env.diag->Report(DiagLevel::kWarning, "no mode named " + env.start_mode);
  }
  editor->SelectSavedMode(chosen ? editor->FindMode(env.start_mode) : std::max(0, s.mode),
                          chosen ? env.start_mode : s.mode_name);
  OfferOldModes();
}

void MainWindow::OfferOldModes() {
  const std::string working_dir = std::filesystem::current_path().string();
  if (env.settings.old_modes_offered) return;
  const std::vector<std::string> files = FindOldModeFiles(working_dir, env.modes_dir);
  if (files.empty()) return;
  // Asked once: the answer, whatever it is, is not asked for again.
  if (env.mark_old_modes_offered) env.mark_old_modes_offered();
  AskToMoveOldModes(
      this, files, env.modes_dir,
      [this](const std::vector<std::string>& names) {
        for (const std::string& name : names) editor->AddModeToList(name);
      },
      [this](const std::string& text) { Message("Quorvex", text); });
}

ProgramSettings MainWindow::CurrentSettings() const {
  ProgramSettings all = env.settings;
  Settings& s = all.main;
  s.auto_connect = cbAuto_connect->isChecked();
  s.sound = cbSound->isChecked();
  s.mouse_smooth = sbSmooth->value();
  s.rotateKeys = cbRotateKeys->isChecked();
  s.rotate_phoneX = cbRotateX->isChecked();
  s.rotate_phoneY = cbRotateY->isChecked();
  s.rotation = rotation_;
  s.lock_rotation = cbLockRotation->isChecked();
  s.mode = std::max(0, editor->SelectedMode());
  s.pause_key = static_cast<uint8_t>(pause_vk_ & 0xFF);
  s.pause_on = cbPauseKey->currentIndex();
  s.count = editor->ModeCount() - 2;
  s.mode_name = editor->ModeName(s.mode);
  WindowSettings& w = all.window;
  w.width = width();
  w.height = height();
  w.close_to_tray = cbCloseToTray->isChecked();
  w.device = cbDevice->currentData().toString().toStdString();
  all.last_port = remembered_port_.empty() ? env.settings.last_port : remembered_port_;
  return all;
}

}  // namespace quorvex
