// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The phone's page (page/index.html, page/quorvex.js, page/quorvex.css), built into the program so
// that it is served from the program itself and asks nothing of any other server.

#include "devices/browser/browser_server.h"

namespace quorvex {

PageAssets BrowserPage();

}  // namespace quorvex
