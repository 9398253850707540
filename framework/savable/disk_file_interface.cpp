#include "framework/savable/disk_file_interface.h"

#include <stdexcept>

#include "engine/platform/atomic_file.h"

namespace Template::Scripts::Savable {

void DiskFileInterface::WriteBytes(const std::string& filePath, const std::vector<std::uint8_t>& bytes) {
  const airlift::FileResult result = airlift::WriteFileAtomically(filePath, bytes);
  // SyncFolder comes after the rename: the new content is in place and a retry would not make
  // it more durable, only rewrite it every pass.
  if (!result && result.error != airlift::FileError::SyncFolder) throw std::runtime_error(result.message);
}

std::vector<std::uint8_t> DiskFileInterface::ReadBytes(const std::string& filePath) {
  airlift::RemoveLeftoverTemporaryFiles(filePath);
  std::vector<std::uint8_t> bytes;
  const airlift::FileResult result = airlift::ReadFile(filePath, bytes);
  if (result.error == airlift::FileError::NotFound) return {};
  if (!result) throw std::runtime_error(result.message);
  return bytes;
}

}  // namespace Template::Scripts::Savable
