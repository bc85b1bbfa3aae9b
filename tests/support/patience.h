// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace quorvex {

// How long a step that must happen may take on a loaded machine: a limit for waits that end as
// soon as their condition holds, never a time to sleep.
inline constexpr int kPatientMs = 60000;

}  // namespace quorvex
