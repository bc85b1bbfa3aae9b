// SPDX-License-Identifier: GPL-3.0-or-later
#include <QApplication>
#include "gui/main_window.h"
#include "platform/open_input_backend.h"
