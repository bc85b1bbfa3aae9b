#include "modes/mode_search.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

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

std::vector<std::string> FindModeNames(const std::string& dir) {
  std::vector<std::string> files;
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    if (EndsWithIni(name) && name != "conf.ini") files.push_back(std::move(name));
  }
  std::sort(files.begin(), files.end(), LessNoCase);
  for (std::string& name : files) name.resize(name.size() - 4);
  return files;
}

std::string ModeFilePath(const std::string& dir, const std::string& name) {
  return (fs::path(dir) / (name + ".ini")).string();
}

}  // namespace quorvex
