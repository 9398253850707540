/*
 * Replaces whole files so that a reader finds either the old contents or the new, never a part. A
 * write goes to a temporary file in the target's folder, is synced, renamed over the target, and
 * the folder is synced last; that order is what makes it hold across a power cut. Reading loads a
 * file whole or returns nothing. Temporaries left by an interrupted write are found again by the
 * name prefix that the writer and the clean-up share.
 */
#include "engine/platform/atomic_file.h"

#include "engine/platform/portable.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>

namespace airlift {
namespace {

// Takes the error number as an argument because clean-up calls may overwrite errno before the
// message is built.
FileResult Failure(FileError error, std::string what, const std::filesystem::path& path, int err) {
  return {error, what + " '" + path.string() + "': " + ErrnoText(err)};
}

// A bare name such as "save.json" has an empty parent, which cannot be opened as a folder; "."
// can.
std::filesystem::path FolderOf(const std::filesystem::path& path) {
  std::filesystem::path folder = path.parent_path();
  return folder.empty() ? std::filesystem::path(".") : folder;
}

// Closes on scope exit; close errors after a successful fsync lose nothing.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : _fd(fd) {}
  ~FileDescriptor() {
    if (_fd >= 0) ::close(_fd);
  }
  // A copy would close the same descriptor twice, and by then the number may belong to another
  // file.
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int Get() const { return _fd; }

 private:
  int _fd;
};

// write may take only part of the data: if it takes 4 of 10 bytes, the loop goes on with the
// remaining 6. On failure errno tells the caller why.
bool WriteAll(int fd, const std::uint8_t* data, std::size_t size) {
  while (size > 0) {
    ssize_t written = ::write(fd, data, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // No progress and no error: setting errno gives the caller a reason to report, and returning
    // keeps the loop from spinning.
    if (written == 0) {
      errno = EIO;
      return false;
    }
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

bool SyncDescriptor(int fd) {
  while (::fsync(fd) != 0) {
    if (errno != EINTR) return false;
  }
  return true;
}

template <typename Bytes>
FileResult ReadInto(const std::filesystem::path& path, Bytes& bytes) {
  // Cleared at the start and filled only after the last read, so a failure leaves `bytes` empty
  // rather than partly filled.
  bytes.clear();
  FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.Get() < 0) {
    int err = errno;
    return Failure(err == ENOENT ? FileError::NotFound : FileError::Open, "cannot open", path, err);
  }
  struct stat info {};
  if (::fstat(fd.Get(), &info) != 0) return Failure(FileError::Read, "cannot read", path, errno);
  // Opening a folder read-only succeeds, so it has to be told apart here.
  if (S_ISDIR(info.st_mode)) return Failure(FileError::Open, "cannot read", path, EISDIR);

  Bytes content;
  // The size is only a hint for the allocation. The loop reads until the end of the file, which
  // also covers one that grows or reports size 0.
  if (info.st_size > 0) content.reserve(static_cast<std::size_t>(info.st_size));
  std::uint8_t chunk[16384];
  for (;;) {
    ssize_t got = ::read(fd.Get(), chunk, sizeof(chunk));
    if (got < 0) {
      if (errno == EINTR) continue;
      return Failure(FileError::Read, "cannot read", path, errno);
    }
    if (got == 0) break;
    content.insert(content.end(), chunk, chunk + got);
  }
  bytes = std::move(content);
  return {};
}

}  // namespace

std::string TemporaryFilePrefix(const std::filesystem::path& path) { return path.filename().string() + ".tmp-"; }

// The temporary sits in the target's own folder because rename cannot cross file systems. The
// later members read _path, not the parameter, which has been moved from, so _path must be
// declared before them.
AtomicFileWriter::AtomicFileWriter(std::filesystem::path path)
    : _path(std::move(path)),
      _folder(FolderOf(_path)),
      _pattern((_folder / (TemporaryFilePrefix(_path) + "XXXXXX")).string()),
      _temporary(_pattern) {}

FileResult AtomicFileWriter::Write(std::span<const std::uint8_t> bytes) {
  const std::filesystem::path& path = _path;
  const std::filesystem::path& folder = _folder;
  // mkstemp picks a name no other writer holds (O_EXCL), in this process or another.
  _temporary.assign(_pattern);
  const std::string& temporary = _temporary;
  // mkostemp writes its six characters over the X's in _temporary. Each Write therefore starts
  // again from _pattern, as a name without the X's would be refused; sharing _temporary also means
  // one writer cannot run two Writes at once.
  FileDescriptor fd(::mkostemp(_temporary.data(), O_CLOEXEC));
  if (fd.Get() < 0) return Failure(FileError::CreateTemporary, "cannot create a file in", folder, errno);

  // `err` is read from errno when the arguments are evaluated, before unlink can change it.
  auto discard = [&](FileError error, const char* what, int err) {
    ::unlink(temporary.c_str());
    return Failure(error, what, temporary, err);
  };
  if (!WriteAll(fd.Get(), bytes.data(), bytes.size())) return discard(FileError::Write, "cannot write", errno);
  // Without this the rename could reach the disk before the data does, and a power
  // cut would leave an empty file under the real name.
  if (!SyncDescriptor(fd.Get())) return discard(FileError::Sync, "cannot sync", errno);
  // rename swaps the name in one step: a reader that already has the old file open keeps it, and
  // later opens get the new one.
  if (::rename(temporary.c_str(), path.c_str()) != 0) {
    int err = errno;
    ::unlink(temporary.c_str());
    return Failure(FileError::Rename, "cannot replace", path, err);
  }

#ifdef __EMSCRIPTEN__
  // The page's files live in memory until it copies them to the browser's storage, which it
  // does whole (see app/web/shell.html): tell it there is something new to copy.
  emscripten_run_script("if (Module.onFileWritten) Module.onFileWritten()");
#endif
  // The rename is a change to the folder, so the folder needs its own sync. A SyncFolder error
  // comes after the replacement: the new contents are already in place, but may not survive a
  // power cut.
  FileDescriptor folderFd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folderFd.Get() < 0) return Failure(FileError::SyncFolder, "cannot open folder", folder, errno);
  if (!SyncDescriptor(folderFd.Get())) {
    // Some file systems cannot sync a folder at all; the rename is then as durable as it gets.
    if (errno != EINVAL && errno != ENOTSUP) return Failure(FileError::SyncFolder, "cannot sync folder", folder, errno);
  }
  return {};
}

FileResult AtomicFileWriter::Write(std::string_view bytes) {
  return Write(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

FileResult WriteFileAtomically(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
  return AtomicFileWriter(path).Write(bytes);
}

FileResult WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes) {
  return AtomicFileWriter(path).Write(bytes);
}

FileResult ReadFile(const std::filesystem::path& path, std::string& bytes) { return ReadInto(path, bytes); }

FileResult ReadFile(const std::filesystem::path& path, std::vector<std::uint8_t>& bytes) {
  return ReadInto(path, bytes);
}

// Goes by name alone and cannot tell a leftover from a temporary in use, so no write to `path` may
// be under way. A folder that cannot be opened counts as nothing to remove.
std::size_t RemoveLeftoverTemporaryFiles(const std::filesystem::path& path) {
  const std::string prefix = TemporaryFilePrefix(path);
  const std::size_t nameLength = prefix.size() + 6;  // mkstemp's six characters
  std::error_code error;
  std::filesystem::directory_iterator entries(FolderOf(path), error);
  if (error) return 0;
  std::size_t removed = 0;
  // increment(error) rather than a range-for: the folder may change under us.
  for (; entries != std::filesystem::directory_iterator(); entries.increment(error)) {
    if (error) break;
    const std::filesystem::path entry = entries->path();
    const std::string name = entry.filename().string();
    // For "save.json" the prefix "save.json.tmp-" has 14 characters, so only names of exactly 20
    // match; a longer name with the same start is kept.
    if (name.size() != nameLength || name.compare(0, prefix.size(), prefix) != 0) continue;
    // symlink_status does not follow links, so links are skipped along with folders.
    if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(entry, error))) continue;
    if (std::filesystem::remove(entry, error)) ++removed;
  }
  return removed;
}

}  // namespace airlift
