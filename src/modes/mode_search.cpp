// SPDX-License-Identifier: GPL-3.0-or-later
#include "modes/mode_search.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "modes/mode_file_kind.h"

namespace quorvex {

namespace fs = std::filesystem;

namespace {

char Lower(char c) {
  return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

std::string Lowered(std::string s) {
  for (char& c : s) c = Lower(c);
  return s;
}

// Names equal but for case still get a fixed order.
bool LessNoCase(const std::string& a, const std::string& b) {
  const std::string la = Lowered(a), lb = Lowered(b);
  return la != lb ? la < lb : a < b;
}

bool EndsWithIni(const std::string& name) {
  if (name.size() < 4) return false;
  const std::string tail = name.substr(name.size() - 4);
  return tail[0] == '.' && Lower(tail[1]) == 'i' && Lower(tail[2]) == 'n' && Lower(tail[3]) == 'i';
}

}  // namespace

std::vector<std::string> ModeFileNames(const std::string& dir) {
  std::vector<std::string> files;
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    if (EndsWithIni(name) && name != "conf.ini") files.push_back(std::move(name));
  }
  std::sort(files.begin(), files.end(), [](const std::string& a, const std::string& b) {
    const std::string sa = a.substr(0, a.size() - 4), sb = b.substr(0, b.size() - 4);
    if (sa != sb) return LessNoCase(sa, sb);
    return a.ends_with(".ini") && !b.ends_with(".ini");
  });
  return files;
}

std::vector<ModeEntry> FindModes(const std::string& dir, const ModeSearchReport& report) {
  std::vector<ModeEntry> modes;
  for (const std::string& file : ModeFileNames(dir)) {
    const ModeFileRead read = ReadModeFile((fs::path(dir) / file).string());
    if (read.kind == ModeFileKind::kNotAMode) {
      if (report) report(file + " is not listed as a mode: " + read.reason);
      continue;
    }
    std::string name = file.substr(0, file.size() - 4);
    if (!modes.empty() && modes.back().name == name) {
      if (report) report(file + " is not listed: another file has the mode name " + name);
      continue;
    }
    modes.push_back({std::move(name), read.kind});
  }
  return modes;
}

std::vector<std::string> FindModeNames(const std::string& dir, const ModeSearchReport& report) {
  std::vector<std::string> names;
  for (ModeEntry& mode : FindModes(dir, report)) names.push_back(std::move(mode.name));
  return names;
}

std::string ModeFilePath(const std::string& dir, const std::string& name) {
  for (const std::string& file : ModeFileNames(dir)) {
    if (file.size() == name.size() + 4 && file.compare(0, name.size(), name) == 0) {
      return (fs::path(dir) / file).string();
    }
  }
  return (fs::path(dir) / (name + ".ini")).string();
}

}  // namespace quorvex
