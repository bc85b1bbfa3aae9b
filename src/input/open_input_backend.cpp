#include "input/open_input_backend.h"

#include <unistd.h>

#include "input/input_backend_uinput.h"
#include "input/input_backend_xtest.h"

namespace quorvex {

std::unique_ptr<InputBackend> OpenInputBackend(std::string* name) {
  std::unique_ptr<InputBackend> backend;
  std::string chosen;
  if ((backend = OpenXTestBackend())) {
    chosen = "X11";
  } else if (access("/dev/uinput", W_OK) == 0 && (backend = OpenUinputBackend())) {
    chosen = "uinput";
  } else {
    backend = std::make_unique<NullInputBackend>();
    chosen = "none";
  }
  if (name) *name = chosen;
  return backend;
}

}  // namespace quorvex
