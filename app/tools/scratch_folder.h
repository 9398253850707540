#pragma once

#include <filesystem>
#include <string>

namespace airlift {

// A new, empty folder of this process's own in the temporary folder ("NAME-XXXXXX", made by
// mkdtemp so that no other process's folder is taken over), removed with all it holds at the
// end. Path() is empty when none could be made.
class ScratchFolder {
 public:
  explicit ScratchFolder(const std::string& name);
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::filesystem::path& Path() const { return _path; }

 private:
  std::filesystem::path _path;
};

}  // namespace airlift
