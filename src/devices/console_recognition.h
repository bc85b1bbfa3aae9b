// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What kind of device answered on a port, judged from its bytes alone: what it sent by itself,
// or what it answered to a carriage return. Nothing here reads or writes a port.

#include <string>
#include <string_view>

namespace quorvex {

enum class ConsoleKind {
  kSilent,         // nothing came, or only white space and line ends
  kPythonConsole,  // CR LF and the full prompt ">>> "
  kMicroPython,    // a MicroPython banner
  kPlainStream,    // sample lines of the wire format, sent by the device itself
  kUnknown,        // something else: a shell, a router, a modem, noise
};

struct Recognition {
  ConsoleKind kind = ConsoleKind::kSilent;
  bool prompt = false;  // the answer began with CR LF and ">>> "
  std::string banner;   // the line that names MicroPython, without its line end; may be empty
  std::string excerpt;  // the answer's first bytes, escaped, for the status line
  bool operator==(const Recognition&) const = default;
};

Recognition Recognise(std::string_view answer);

// The answer begins as a new prompt line does: CR LF and ">", whatever follows.
bool StartsLikePrompt(const Recognition& answer);

// Complete sample lines in `bytes`, each exactly as the wire format says (wire_grammar.h); key
// and pause messages are allowed between them. -1 when some complete line
// breaks the format. A first line cut off by joining the stream late, and an unfinished last
// message, do not count.
int CountSampleLines(std::string_view bytes);

// At most `limit` bytes of `bytes` as printable text: \r, \n, \t and \xHH for the rest.
std::string Escaped(std::string_view bytes, size_t limit = 40);

}  // namespace quorvex
