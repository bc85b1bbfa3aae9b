// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string_view>

namespace quorvex {

// The Python 2 script that the program types into the phone's console: line feed line ends, tab
// indentation, every block closed by an empty line and the text ended by three line feeds, since
// each statement at the console runs by itself. It defines start(), stop(), pause(p) and the
// callbacks that print "a x y z" sample lines and "k"/"K" key lines.
std::string_view PhoneScript();

}  // namespace quorvex
