// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Whole-file saves that never leave a file cut short: the bytes go to a temporary file in the
// same folder, are flushed to the disk, and the temporary file is renamed over the old one. A
// crash or a full disk leaves either the old file or the new one, whole.

#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace quorvex {

// Why a save failed: the file meant and the system's reason.
struct SaveError {
  std::string path;
  std::string reason;
  // "Cannot save PATH: REASON", as the window shows it.
  std::string Text() const;
};

// What a save gives back: true when it succeeded, else the error.
struct SaveResult {
  std::optional<SaveError> error;
  explicit operator bool() const { return !error.has_value(); }
};

// The one step of a save that can run out of room or stall: writing bytes to the temporary
// file. The default is write(2); tests put in a writer that fails or blocks part way.
struct FileWriter {
  std::function<ssize_t(int fd, const char* data, size_t size)> write_some;
};
const FileWriter& SystemFileWriter();

// Makes `dir` and the folders above it when missing: the program's folders are made by the first
// save into them.
SaveResult MakeFolder(const std::string& dir);

// Saves `bytes` as the file at `path`. A path that is a link saves into the file the link
// names, so the link stays. Only a regular file is replaced, or one made where nothing is: a
// device, a fifo or a folder (a link to one too) is refused and left as it is. Nothing when the
// save succeeded; on failure the old file is as it was and no temporary file is left.
//
// While it writes, a save holds a shared lock on the folder of its temporary file, so that
// RemoveStaleSaves in another instance leaves that file alone.
SaveResult SaveFileAtomically(const std::string& path, std::string_view bytes,
                              const FileWriter& writer = SystemFileWriter());

// A save past RLIMIT_FSIZE would raise SIGXFSZ, which ends the program with its keys held; with
// the signal ignored, the write fails with EFBIG and the save is reported like any other.
// Process-wide: called once at start.
void IgnoreFileSizeSignal();

// The extra bytes that the temporary file's name has beside the saved file's name.
inline constexpr size_t kTempNameExtraBytes = 12;  // "." before, ".tmp-XXXXXX" after

// Removes the temporary files that saves into `dir` left behind when they were killed midway:
// the names of SaveFileAtomically's making, while no save in any instance holds the folder's
// lock (a save under way leaves them all for a later start). Each file removed, or that could
// not be removed, is told to `report`.
void RemoveStaleSaves(const std::string& dir,
                      const std::function<void(const std::string&)>& report = {});

}  // namespace quorvex
