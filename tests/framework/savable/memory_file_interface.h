#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "framework/savable/i_file_interface.h"

namespace Template::Scripts::Savable::test {

// Files in memory that record every write, for watching a store's save thread. Thread-safe.
class MemoryFileInterface final : public IFileInterface {
 public:
  void WriteBytes(const std::string& filePath, const std::vector<std::uint8_t>& bytes) override {
    std::unique_lock lock(_mutex);
    ++_attempts[filePath];
    Notify();
    if (_holdWrites) {
      ++_heldWrites;
      Notify();
      _changed.wait(lock, [this] { return !_holdWrites; });
    }
    if (_failWrites) throw std::runtime_error("cannot write '" + filePath + "': refused by the test");
    _files[filePath] = bytes;
    _writes[filePath].push_back(bytes);
    Notify();
  }

  std::vector<std::uint8_t> ReadBytes(const std::string& filePath) override {
    std::lock_guard lock(_mutex);
    if (_failReads) throw std::runtime_error("cannot read '" + filePath + "': refused by the test");
    auto found = _files.find(filePath);
    return found == _files.end() ? std::vector<std::uint8_t>{} : found->second;
  }

  void Put(const std::string& filePath, std::vector<std::uint8_t> bytes) {
    std::lock_guard lock(_mutex);
    _files[filePath] = std::move(bytes);
  }
  std::optional<std::vector<std::uint8_t>> Content(const std::string& filePath) const {
    std::lock_guard lock(_mutex);
    auto found = _files.find(filePath);
    if (found == _files.end()) return std::nullopt;
    return found->second;
  }
  // Completed writes of one file, oldest first.
  std::vector<std::vector<std::uint8_t>> Writes(const std::string& filePath) const {
    std::lock_guard lock(_mutex);
    auto found = _writes.find(filePath);
    return found == _writes.end() ? std::vector<std::vector<std::uint8_t>>{} : found->second;
  }
  std::size_t WriteCount(const std::string& filePath) const { return Writes(filePath).size(); }
  // Calls of WriteBytes, failed and held ones included.
  std::size_t Attempts(const std::string& filePath) const {
    std::lock_guard lock(_mutex);
    auto found = _attempts.find(filePath);
    return found == _attempts.end() ? 0 : found->second;
  }

  void SetFailWrites(bool fail) {
    std::lock_guard lock(_mutex);
    _failWrites = fail;
  }
  void SetFailReads(bool fail) {
    std::lock_guard lock(_mutex);
    _failReads = fail;
  }
  // While held, WriteBytes waits inside the call (a write under way).
  void HoldWrites(bool hold) {
    std::lock_guard lock(_mutex);
    _holdWrites = hold;
    Notify();
  }
  std::size_t HeldWrites() const {
    std::lock_guard lock(_mutex);
    return _heldWrites;
  }

  // Waits until `condition` (called without the lock held by the caller) holds, re-checking on
  // every write; false after `timeout`. Generous timeouts keep loaded machines from failing.
  bool WaitUntil(const std::function<bool()>& condition,
                 std::chrono::milliseconds timeout = std::chrono::seconds(20)) const {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
      std::uint64_t seen = 0;
      {
        std::lock_guard lock(_mutex);
        seen = _generation;
      }
      if (condition()) return true;
      std::unique_lock lock(_mutex);
      if (!_changed.wait_until(lock, deadline, [&] { return _generation != seen; })) {
        lock.unlock();
        return condition();
      }
    }
  }

 private:
  // Called with the lock held.
  void Notify() {
    ++_generation;
    _changed.notify_all();
  }

  mutable std::mutex _mutex;
  std::uint64_t _generation = 0;
  mutable std::condition_variable _changed;
  std::map<std::string, std::vector<std::uint8_t>> _files;
  std::map<std::string, std::vector<std::vector<std::uint8_t>>> _writes;
  std::map<std::string, std::size_t> _attempts;
  bool _failWrites = false;
  bool _failReads = false;
  bool _holdWrites = false;
  std::size_t _heldWrites = 0;
};

}  // namespace Template::Scripts::Savable::test
