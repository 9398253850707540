#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "framework/savable/data_source.h"
#include "framework/savable/i_file_interface.h"
#include "framework/savable/i_savable_container.h"
#include "framework/savable/savable_context.h"
#include "framework/savable/savable_thread.h"

namespace Template::Scripts::Savable {

// A persistent typed key-value store: values of seven types under 16-bit ids, one id space per
// type, all in memory. The file is read once by the constructor and rewritten whole by a
// background thread within about 100 ms of a change; callers never wait for the disk.
//
// Save: overwrites the id's value or appends the entry; then SavedTimes grows by one.
// Delete: removes the entry (later ones move up); SavedTimes grows by one even when the id was
//   absent.
// Get: the stored value; for an absent id appends (id, defaultValue) and returns defaultValue,
//   without touching SavedTimes, so the entry reaches the file with the next change's write.
// A type holds at most 65535 entries: a Save or Get of a new id beyond that changes nothing and
// logs one warning (Get still returns its default).
//
// Use it from one thread (the owner's); the save thread reads it under an internal lock.
class SavableAPI final : public ISavableContainer {
 public:
  // Reads the file (errors of the file interface other than a missing file reach the caller)
  // and starts the save thread.
  SavableAPI(SavableContext context, std::shared_ptr<IFileInterface> file);
  // Stops the save thread, waiting for a write under way; pending changes are not written.
  ~SavableAPI() override;
  SavableAPI(const SavableAPI&) = delete;
  SavableAPI& operator=(const SavableAPI&) = delete;

  void SaveInt(std::uint16_t id, std::int32_t value);
  void DeleteInt(std::uint16_t id);
  std::int32_t GetInt(std::uint16_t id, std::int32_t defaultValue = 0);

  void SaveUInt(std::uint16_t id, std::uint32_t value);
  void DeleteUInt(std::uint16_t id);
  std::uint32_t GetUInt(std::uint16_t id, std::uint32_t defaultValue = 0);

  void SaveLong(std::uint16_t id, std::int64_t value);
  void DeleteLong(std::uint16_t id);
  std::int64_t GetLong(std::uint16_t id, std::int64_t defaultValue = 0);

  void SaveULong(std::uint16_t id, std::uint64_t value);
  void DeleteULong(std::uint16_t id);
  std::uint64_t GetULong(std::uint16_t id, std::uint64_t defaultValue = 0);

  void SaveFloat(std::uint16_t id, float value);
  void DeleteFloat(std::uint16_t id);
  // The stored single-precision value widened to double.
  double GetFloat(std::uint16_t id, float defaultValue = 0.0f);

  void SaveDouble(std::uint16_t id, double value);
  void DeleteDouble(std::uint16_t id);
  double GetDouble(std::uint16_t id, double defaultValue = 0.0);

  void SaveString(std::uint16_t id, std::string value);
  void DeleteString(std::uint16_t id);
  std::string GetString(std::uint16_t id, std::string defaultValue = {});

  // Ids of every text entry in store order, as they are now.
  std::vector<std::uint16_t> GetAllIdsOfString() const;

  std::uint64_t SavedTimes() const override { return _savedTimes.load(); }
  Savable::DataSource DataSource() const override;

  // Stops the save thread's loop without writing pending changes.
  void Dispose();

 private:
  template <class T>
  void Save(std::uint16_t id, T value);
  template <class T>
  void Delete(std::uint16_t id);
  template <class T>
  T Get(std::uint16_t id, T defaultValue);
  void LogFull(const char* typeName, std::uint16_t id) const;
  // Where there are no threads, the change just made is written before the call returns.
  void WriteWithoutThreads();

  std::string _path;  // for log lines
  std::unique_ptr<SavableThread> _savable;
  std::atomic<std::uint64_t> _savedTimes{0};
  Savable::DataSource _data;
  // Guards _data against the save thread's copy; held only for in-memory work.
  mutable std::mutex _lock;
};

}  // namespace Template::Scripts::Savable
