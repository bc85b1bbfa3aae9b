// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The user mode that the editor shows: its rules, its file and whether it was changed. The rule
// editor is a view of it, one row per rule in order; the last rule is always the blank one that
// the editor offers for a new rule, and it is never stored.
//
// The rules are heap objects that keep their place while the mode is shown, and `published`
// (the session's `actions`) lists them for the reaction engine, which reads them, and keeps its
// working state in them, only under that list's guard. So every change of a rule, and of the
// list, is made here under the guard; reading needs none on the one thread that changes them.

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/akcja.h"
#include "core/thread_safe_var.h"
#include "modes/atomic_file.h"
#include "modes/mode_file_kind.h"

namespace quorvex {

class UserMode {
 public:
  explicit UserMode(ThreadSafeVar<std::vector<Akcja*>>& published,
                    const FileWriter& writer = SystemFileWriter());
  ~UserMode();
  UserMode(const UserMode&) = delete;
  UserMode& operator=(const UserMode&) = delete;

  // Shows mode `name` of folder `dir` with the rules read from its file, unchanged.
  void Load(const std::string& dir, const std::string& name);
  // No mode shown and no rules.
  void Clear();

  size_t size() const { return rules_.size(); }
  const Akcja& rule(size_t i) const { return *rules_[i]; }
  Akcja* rule_ptr(size_t i) const { return rules_[i].get(); }
  // The index of `rule`, or size() when it is none of this mode's.
  size_t IndexOf(const Akcja* rule) const;

  // A new rule with the defaults at the end. Not a change: only what it is set to is.
  size_t AddRule();
  void DeleteRule(size_t i);
  void Change(size_t i, const std::function<void(Akcja&)>& change);
  // The name the file gets at the next save.
  void Rename(const std::string& name);

  const std::string& name() const { return name_; }
  const std::string& file_path() const { return file_path_; }
  bool loaded() const { return !name_.empty(); }
  bool changed() const { return changed_; }
  ModeFileKind kind() const { return kind_; }
  bool writable() const { return loaded() && IsWritable(kind_); }

  // Writes the stored rules when the mode was changed and may be written; a renamed mode goes
  // to its new file, and the old file is removed once the new one is whole.
  SaveResult Save();
  // Removes the mode's file and shows no mode.
  SaveResult Delete();
  // The stored rules (all but the blank last one) as a mode file, for a copy under a new name.
  SaveResult SaveCopy(const std::string& path) const;

 private:
  std::vector<const Akcja*> StoredRules() const;
  void Publish();

  ThreadSafeVar<std::vector<Akcja*>>& published_;
  const FileWriter& writer_;
  std::vector<std::unique_ptr<Akcja>> rules_;
  std::string dir_;
  std::string name_;
  std::string file_path_;
  ModeFileKind kind_ = ModeFileKind::kWhole;
  bool changed_ = false;
};

// Removes the file of mode `name` in `dir`; a missing file is no error.
SaveResult RemoveModeFile(const std::string& dir, const std::string& name);

}  // namespace quorvex
