// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Files that only the user may read (the certificate's key, the phone's secret hash): made with
// mode 0600 from the first byte, in a temporary file renamed over the old one, so that no other
// user ever sees them and a crash leaves the old file or the new one, whole.

#include <sys/types.h>

#include <string>
#include <string_view>

namespace quorvex {

// Saves `bytes` at `path` with `mode`, making its folder; the error text ("Cannot save PATH:
// REASON"), or empty on success.
std::string SavePrivateFile(const std::string& path, std::string_view bytes, mode_t mode = 0600);

}  // namespace quorvex
