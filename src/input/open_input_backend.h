#pragma once

#include <memory>
#include <string>

#include "input/input_backend.h"

namespace quorvex {

// The backend this session can inject through: XTest when an X display opens ("X11"), else
// uinput when /dev/uinput is writable ("uinput"), else one that drops everything ("none").
// `name` (may be null) receives the name of the one chosen.
std::unique_ptr<InputBackend> OpenInputBackend(std::string* name);

}  // namespace quorvex
