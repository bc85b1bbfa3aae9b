#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quorvex {

// The serial ports that can be opened at this moment, at most `capacity` of them, sorted
// naturally (ttyUSB2 before ttyUSB10): the device files that look like serial ports (rfcomm*,
// ttyUSB*, ttyACM*, ttyAMA*, and the ttyS* that are real UARTs) and whatever the paths or glob
// patterns in `patterns` name. Each is listed as named, after a brief exclusive open of the
// device it leads to; a port that some program holds (our own link too) is left out.
std::vector<std::string> ListPorts(int capacity, const std::vector<std::string>& patterns);

// The paths and glob patterns of a "ports" value: separated by ";", each trimmed of blanks,
// empty ones left out.
std::vector<std::string> SplitPortPatterns(std::string_view value);

}  // namespace quorvex
