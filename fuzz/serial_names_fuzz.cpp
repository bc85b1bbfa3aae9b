// Arbitrary bytes as conf.ini and as port names: the port list reads "ports" exactly as the
// settings' INI layer does, and the natural order of names is a strict order, as std::sort needs.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "modes/ini_file.h"
#include "serial/list_ports.h"
#include "serial/natural_less.h"

namespace {

// The value's patterns: separated by ";", each trimmed of blanks, empty ones left out.
std::vector<std::string> Split(std::string_view value) {
  constexpr std::string_view kBlanks = " \t\r\n\v\f";
  std::vector<std::string> parts;
  while (true) {
    const size_t end = value.find(';');
    std::string_view part = value.substr(0, end);
    const size_t first = part.find_first_not_of(kBlanks);
    if (first != std::string_view::npos) {
      parts.emplace_back(part.substr(first, part.find_last_not_of(kBlanks) - first + 1));
    }
    if (end == std::string_view::npos) return parts;
    value.remove_prefix(end + 1);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  // An odd first byte puts the rest inside the key, which blind mutation seldom finds.
  if (size > 0 && (data[0] & 1) != 0) text = "[Main]\r\nports=" + text.substr(1);

  const int fd = memfd_create("conf.ini", MFD_CLOEXEC);
  if (fd < 0 || write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
    std::abort();
  }
  const std::vector<std::string> read = ReadPortPatterns("/proc/self/fd/" + std::to_string(fd));
  close(fd);
  const auto value = IniGet(ParseIni(text), "Main", "ports");
  if (read != (value ? Split(*value) : std::vector<std::string>())) std::abort();

  const std::string_view a(text.data(), size / 3);
  const std::string_view b(text.data() + size / 3, size / 3);
  const std::string_view c(text.data() + 2 * (size / 3), size - 2 * (size / 3));
  for (const auto& [x, y] : {std::pair{a, b}, std::pair{b, c}, std::pair{a, c}}) {
    if (NaturalLess(x, x)) std::abort();
    if (NaturalLess(x, y) && NaturalLess(y, x)) std::abort();
    if (x != y && !NaturalLess(x, y) && !NaturalLess(y, x)) std::abort();
  }
  if (NaturalLess(a, b) && NaturalLess(b, c) && !NaturalLess(a, c)) std::abort();
  if (NaturalLess(c, b) && NaturalLess(b, a) && !NaturalLess(c, a)) std::abort();
  return 0;
}
