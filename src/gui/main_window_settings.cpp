// SPDX-License-Identifier: GPL-3.0-or-later
// conf.ini applied to the controls at start-up, and gathered from them at shut-down.

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QScrollBar>
#include <algorithm>
#include <filesystem>
#include <string_view>

#include "gui/main_window.h"
#include "gui/mode_editor.h"
#include "gui/old_modes_question.h"
#include "gui/qt_key_to_vk.h"
#include "modes/atomic_file.h"
#include "modes/mode_search.h"
#include "modes/old_modes.h"
#include "modes/settings.h"

namespace quorvex {

void MainWindow::LoadSettings() {
  const Settings s = LoadSettingsFile(env.conf_ini_path);
  // 1. Setting a check box to its other state runs its handler, as a user's click would.
  cbAuto_connect->setChecked(s.auto_connect);
  session.sound = s.sound;
  session.mouse_smooth = s.mouse_smooth;
  session.rotateKeys = s.rotateKeys;
  session.rotate_phoneX = s.rotate_phoneX;
  session.rotate_phoneY = s.rotate_phoneY;
  session.rotation = s.rotation;
  session.lock_rotation = s.lock_rotation;
  session.pause_vk = s.pause_key;
  // An item outside the list falls back to the PC keyboard rather than to no choice at all.
  cbPauseKey->setCurrentIndex(s.pause_on >= 0 && s.pause_on < cbPauseKey->count() ? s.pause_on : 0);
  // 2.
  cbLockRotation->setChecked(s.lock_rotation);
  cbRotation->setEnabled(s.lock_rotation);
  const int rotation_item = s.rotation / 90;
  if (rotation_item >= 0 && rotation_item < cbRotation->count()) {
    cbRotation->setCurrentIndex(rotation_item);
  }
  ePauseKey->setText(PauseKeyText(session.pause_vk.load()));
  cbPauseKeyChange();
  cbRotateKeys->setChecked(s.rotateKeys);
  cbRotateX->setChecked(s.rotate_phoneX);
  cbRotateY->setChecked(s.rotate_phoneY);
  sbSmooth->setValue(s.mouse_smooth);
  cbSound->setChecked(s.sound);
  const WindowSettings w = LoadWindowSettings(env.conf_ini_path);
  if (w.width > 0 && w.height > 0) saved_size_ = QSize(w.width, w.height);
  cbCloseToTray->setChecked(w.close_to_tray);
  cbDevice->setCurrentIndex(std::max(0, cbDevice->findData(QString::fromStdString(w.device))));
  // 3, 4, 5.
  editor->RemovePlaceholder();
  const auto report = [this](std::string_view why) {
    if (env.diag) env.diag->Report(DiagLevel::kWarning, why);
  };
  for (const std::string& name : FindModeNames(env.modes_dir, report)) editor->AddModeToList(name);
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
  const std::vector<std::string> files =
      OldModesToOffer(env.conf_ini_path, working_dir, env.modes_dir);
  if (files.empty()) return;
  // Asked once: the answer, whatever it is, is not asked for again.
  if (const SaveResult marked = MarkOldModesOffered(env.conf_ini_path); !marked && env.diag) {
    env.diag->Report(DiagLevel::kError, marked.error->Text());
  }
  AskToMoveOldModes(
      this, files, env.modes_dir,
      [this](const std::vector<std::string>& names) {
        for (const std::string& name : names) editor->AddModeToList(name);
      },
      [this](const std::string& text) { Message("Quorvex", text); });
}

void MainWindow::SaveSettings() {
  Settings s;
  s.auto_connect = cbAuto_connect->isChecked();
  s.sound = session.sound.load();
  s.mouse_smooth = session.mouse_smooth.load();
  s.rotateKeys = session.rotateKeys.load();
  s.rotate_phoneX = session.rotate_phoneX.load();
  s.rotate_phoneY = session.rotate_phoneY.load();
  s.rotation = session.rotation;
  s.lock_rotation = session.lock_rotation;
  s.mode = session.mode.load();
  s.pause_key = static_cast<uint8_t>(session.pause_vk.load() & 0xFF);
  s.pause_on = cbPauseKey->currentIndex();
  s.count = editor->ModeCount() - 2;
  s.mode_name = editor->ModeName(s.mode);
  // The window is closing: a message box here could hold up a shut-down by signal.
  if (const SaveResult saved = SaveSettingsFile(env.conf_ini_path, s); !saved && env.diag) {
    env.diag->Report(DiagLevel::kError, saved.error->Text());
  }
  WindowSettings w;
  w.width = width();
  w.height = height();
  w.close_to_tray = cbCloseToTray->isChecked();
  w.device = cbDevice->currentData().toString().toStdString();
  if (const SaveResult saved = SaveWindowSettings(env.conf_ini_path, w); !saved && env.diag) {
    env.diag->Report(DiagLevel::kError, saved.error->Text());
  }
}

}  // namespace quorvex
