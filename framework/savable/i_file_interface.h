#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Template::Scripts::Savable {

// Storage back end of a store. Both calls may throw; the save thread swallows write errors and
// retries, read errors reach the store's creator.
class IFileInterface {
 public:
  virtual ~IFileInterface() = default;
  // Replaces the whole content of the file with `bytes`. Called from the save thread.
  virtual void WriteBytes(const std::string& filePath, const std::vector<std::uint8_t>& bytes) = 0;
  // The whole content, or no bytes when the file does not exist.
  virtual std::vector<std::uint8_t> ReadBytes(const std::string& filePath) = 0;
};

}  // namespace Template::Scripts::Savable
