/*
 * Ties a temporary folder's life to an object: mkdtemp fills in the pattern in place, and error
 * codes keep failed file calls from throwing.
 */
#include "app/tools/scratch_folder.h"

#include <stdlib.h>

namespace airlift {

ScratchFolder::ScratchFolder(const std::string& name) {
  std::error_code ec;
  const std::filesystem::path temp = std::filesystem::temp_directory_path(ec);
  if (ec) return;
  std::string pattern = (temp / (name + "-XXXXXX")).string();
  if (mkdtemp(pattern.data())) _path = pattern;
}

ScratchFolder::~ScratchFolder() {
  std::error_code ec;
  if (!_path.empty()) std::filesystem::remove_all(_path, ec);
}

}  // namespace airlift
