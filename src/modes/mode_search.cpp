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

// The ".ini" files of a folder but conf.ini, sorted, with an exact ".ini" before other cases.
std::vector<std::string> IniFiles(const std::string& dir) {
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

}  // namespace

std::vector<std::string> FindModeNames(const std::string& dir, const ModeSearchReport& report) {
  std::vector<std::string> names;
  for (const std::string& file : IniFiles(dir)) {
    const ModeFileRead read = ReadModeFile((fs::path(dir) / file).string());
    if (read.kind == ModeFileKind::kNotAMode) {
      if (report) report(file + " is not listed as a mode: " + read.reason);
      continue;
    }
    std::string name = file.substr(0, file.size() - 4);
    if (!names.empty() && names.back() == name) {
      if (report) report(file + " is not listed: another file has the mode name " + name);
      continue;
    }
    names.push_back(std::move(name));
  }
  return names;
}

std::string ModeFilePath(const std::string& dir, const std::string& name) {
  for (const std::string& file : IniFiles(dir)) {
    if (file.size() == name.size() + 4 && file.compare(0, name.size(), name) == 0) {
      return (fs::path(dir) / file).string();
    }
  }
  return (fs::path(dir) / (name + ".ini")).string();
}

std::vector<std::string> FindOldModeFiles(const std::string& working_dir,
                                          const std::string& modes_dir) {
  std::error_code ec;
  if (fs::equivalent(working_dir, modes_dir, ec)) return {};
  std::vector<std::string> paths;
  for (const std::string& file : IniFiles(working_dir)) {
    const std::string path = (fs::path(working_dir) / file).string();
    if (ReadModeFile(path).kind != ModeFileKind::kNotAMode) paths.push_back(path);
  }
  return paths;
}

std::optional<std::string> MoveOldModeFile(const std::string& path, const std::string& modes_dir) {
  std::error_code ec;
  fs::create_directories(modes_dir, ec);
  if (ec) return modes_dir + ": " + ec.message();
  const fs::path to = fs::path(modes_dir) / fs::path(path).filename();
  if (fs::exists(to, ec)) return to.string() + " already exists";
  fs::rename(path, to, ec);
  if (!ec) return std::nullopt;
  // Another file system: a copy, then the original goes.
  fs::copy_file(path, to, ec);
  if (ec) return to.string() + ": " + ec.message();
  fs::remove(path, ec);
  if (ec) return path + ": " + ec.message();
  return std::nullopt;
}

}  // namespace quorvex
