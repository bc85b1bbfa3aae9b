// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the window's benchmarks build it on: a settings folder, fake services and a controller
// with no port, its statuses going to the window's mailbox.

#include <memory>
#include <string>
#include <vector>

#include "core/clock.h"
#include "core/stderr_diagnostics.h"
#include "gui/main_window.h"
#include "gui/status_mailbox.h"
#include "modes/program_settings.h"
#include "session/session_controller.h"
#include "support/fake_key_state.h"
#include "support/recording_backend.h"
#include "support/recording_tone.h"
#include "support/temp_dir.h"

namespace quorvex {

struct WindowFixture {
  TempDir dir;
  RecordingTone tone;
  FakeKeyState keys;
  RecordingBackend input;
  SteadyClock clock;
  NullDiagnostics diag;
  StatusMailbox statuses;
  SessionController controller{
      ControllerEnv{tone, input, keys, diag, clock, [](int) { return std::vector<std::string>{}; }},
      ControllerSettings{}, [this](const ControllerStatus& s) { statuses.Put(s); }};

  std::unique_ptr<MainWindow> Make() {
    return std::make_unique<MainWindow>(MainWindowEnv{
        controller, statuses, keys, "recorder", LoadProgramSettings(dir.File("conf.ini")),
        dir.path.string(), [](const std::string&, const std::string&) {}});
  }
};

}  // namespace quorvex
