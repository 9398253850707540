#pragma once

#include "framework/savable/i_file_interface.h"

namespace Template::Scripts::Savable {

// A store file on the device's file system.
class DiskFileInterface final : public IFileInterface {
 public:
  // Replaces the file as a whole: the bytes go to a temporary file beside it, which is flushed
  // and renamed over it, so a process killed mid-write leaves the old or the new content,
  // never a short file. Throws std::runtime_error naming the file when the write fails; the
  // file is then unchanged.
  void WriteBytes(const std::string& filePath, const std::vector<std::uint8_t>& bytes) override;

  // The whole file; no bytes when it does not exist. Throws std::runtime_error naming the
  // file for any other failure. Also removes temporary files that a killed writer left beside
  // it: a store reads its file once, before its save thread starts.
  std::vector<std::uint8_t> ReadBytes(const std::string& filePath) override;
};

}  // namespace Template::Scripts::Savable
