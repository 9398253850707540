#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace airlift {

// What went wrong in a file operation; callers that report each kind once (the
// preference store) key on it.
enum class FileError {
  None,
  NotFound,  // reading: the file does not exist
  Open,      // reading: exists but cannot be opened (permissions, a folder, ...)
  Read,
  CreateTemporary,  // writing: the folder refuses a new file
  Write,            // short write, disk full, ...
  Sync,             // fsync of the written file
  Rename,
  SyncFolder,  // the new name is in place but may not survive a power cut
};

struct FileResult {
  FileError error = FileError::None;
  std::string message;  // readable, names the file; empty on success

  bool Ok() const { return error == FileError::None; }
  explicit operator bool() const { return Ok(); }
};

// Replaces `path` with `bytes` so that a reader (or a process killed at any moment)
// sees either the whole old file or the whole new one. Writes a uniquely named
// temporary file beside the target (TemporaryFilePrefix(path) + six characters),
// fsyncs it, renames it over the target and fsyncs the folder. On failure the
// temporary file is removed and the target is left as it was (unless the failure is
// SyncFolder, which happens after the rename).
// Keeps no shared state: any thread may call it, for different targets at once. Two
// concurrent writers of one target each succeed; the last rename wins.
// The new file has mode 0600: these are the player's own files.
FileResult WriteFileAtomically(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);
FileResult WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes);

// WriteFileAtomically for one target written again and again (the preference store): the
// folder and the temporary name are worked out once, so a successful write allocates nothing.
class AtomicFileWriter {
 public:
  explicit AtomicFileWriter(std::filesystem::path path);

  FileResult Write(std::span<const std::uint8_t> bytes);
  FileResult Write(std::string_view bytes);

  const std::filesystem::path& Path() const { return _path; }

 private:
  std::filesystem::path _path;
  std::filesystem::path _folder;
  std::string _pattern;    // the temporary file's name with mkstemp's six placeholders
  std::string _temporary;  // the pattern as mkstemp filled it in; reused, never regrown
};

// Reads the whole file. `bytes` is replaced on success, left empty on failure.
FileResult ReadFile(const std::filesystem::path& path, std::string& bytes);
FileResult ReadFile(const std::filesystem::path& path, std::vector<std::uint8_t>& bytes);

// The name every temporary file of `path` begins with: "<file name>.tmp-".
std::string TemporaryFilePrefix(const std::filesystem::path& path);

// Removes temporary files that WriteFileAtomically left beside `path` when its
// process died mid-write. Call it when the owner of `path` opens it, before it writes:
// a writer of the same target running at that moment would lose its pending write.
// Returns how many were removed; errors are ignored (a leftover is only clutter).
std::size_t RemoveLeftoverTemporaryFiles(const std::filesystem::path& path);

}  // namespace airlift
