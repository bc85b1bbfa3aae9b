// SPDX-License-Identifier: GPL-3.0-or-later
#include "modes/user_mode.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "modes/mode_search.h"

namespace quorvex {

namespace {

SaveResult RemoveFile(const std::string& path) {
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
    return {SaveError{path, std::strerror(errno)}};
  }
  return {};
}

}  // namespace

UserMode::UserMode(ThreadSafeVar<std::vector<Akcja*>>& published, const FileWriter& writer)
    : published_(published), writer_(writer) {}

UserMode::~UserMode() {
  Clear();
}

void UserMode::Publish() {
  Held held(published_);
  published_.value.clear();
  for (const auto& r : rules_) published_.value.push_back(r.get());
}

void UserMode::Load(const std::string& dir, const std::string& name) {
  dir_ = dir;
  name_ = name;
  file_path_ = ModeFilePath(dir, name);
  const ModeFileRead read = ReadModeFile(file_path_);
  kind_ = read.kind;
  changed_ = false;
  std::vector<std::unique_ptr<Akcja>> rules;
  for (const Akcja& r : read.contents.rules) rules.push_back(std::make_unique<Akcja>(r));
  {
    Held held(published_);
    published_.value.clear();
    rules_.swap(rules);
    for (const auto& r : rules_) published_.value.push_back(r.get());
  }
}

void UserMode::Clear() {
  {
    Held held(published_);
    published_.value.clear();
    rules_.clear();
  }
  dir_.clear();
  name_.clear();
  file_path_.clear();
  kind_ = ModeFileKind::kWhole;
  changed_ = false;
}

size_t UserMode::IndexOf(const Akcja* rule) const {
  for (size_t i = 0; i < rules_.size(); ++i) {
    if (rules_[i].get() == rule) return i;
  }
  return rules_.size();
}

size_t UserMode::AddRule() {
  auto rule = std::make_unique<Akcja>();
  {
    Held held(published_);
    rules_.push_back(std::move(rule));
    published_.value.push_back(rules_.back().get());
  }
  return rules_.size() - 1;
}

void UserMode::DeleteRule(size_t i) {
  if (i >= rules_.size()) return;
  std::unique_ptr<Akcja> gone;
  {
    Held held(published_);
    gone = std::move(rules_[i]);
    rules_.erase(rules_.begin() + std::ptrdiff_t(i));
    published_.value.clear();
    for (const auto& r : rules_) published_.value.push_back(r.get());
  }
  changed_ = true;
}

void UserMode::Change(size_t i, const std::function<void(Akcja&)>& change) {
  if (i >= rules_.size()) return;
  Held held(published_);
  change(*rules_[i]);
  changed_ = true;
}

void UserMode::Rename(const std::string& name) {
  if (name == name_) return;
  name_ = name;
  changed_ = true;
}

std::vector<const Akcja*> UserMode::StoredRules() const {
  std::vector<const Akcja*> rules;
  for (size_t i = 0; i + 1 < rules_.size(); ++i) rules.push_back(rules_[i].get());
  return rules;
}

SaveResult UserMode::Save() {
  if (!changed_ || !writable()) return {};
  const std::string old_path = file_path_;
  const std::string stem = std::filesystem::path(old_path).stem().string();
  const std::string path = stem == name_ ? old_path : ModeFilePath(dir_, name_);
  if (SaveResult made = MakeFolder(dir_); !made) return made;
  if (SaveResult saved = SaveModeFile(path, StoredRules(), writer_); !saved) return saved;
  file_path_ = path;
  changed_ = false;
  if (path != old_path) return RemoveFile(old_path);
  return {};
}

SaveResult UserMode::Delete() {
  SaveResult removed = RemoveFile(file_path_);
  if (removed) Clear();
  return removed;
}

SaveResult UserMode::SaveCopy(const std::string& path) const {
  return SaveModeFile(path, StoredRules(), writer_);
}

SaveResult RemoveModeFile(const std::string& dir, const std::string& name) {
  return RemoveFile(ModeFilePath(dir, name));
}

}  // namespace quorvex
