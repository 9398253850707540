/*
 * Builds a SavableAPI over a byte buffer instead of a disk file, so that tests can save and load
 * without leaving anything behind. Whatever path is passed, reads return the bytes of the last
 * write, or none before the first.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "framework/savable/i_file_interface.h"
#include "framework/savable/savable_api.h"

namespace Template::Scripts::TimeServices::test {

// A savable store whose file lives in memory, for services that keep their state there.
class MemoryFile final : public Savable::IFileInterface {
 public:
  void WriteBytes(const std::string&, const std::vector<std::uint8_t>& bytes) override {
    // Reads and writes take the same lock, so a read never sees a half-replaced buffer.
    std::lock_guard lock(_mutex);
    _bytes = bytes;
  }
  std::vector<std::uint8_t> ReadBytes(const std::string&) override {
    std::lock_guard lock(_mutex);
    return _bytes;
  }

 private:
  std::mutex _mutex;
  std::vector<std::uint8_t> _bytes;
};

inline std::unique_ptr<Savable::SavableAPI> MemoryStore() {
  return std::make_unique<Savable::SavableAPI>(Savable::SavableContext{"memory/store.bin"},
                                               std::make_shared<MemoryFile>());
}

}  // namespace Template::Scripts::TimeServices::test
