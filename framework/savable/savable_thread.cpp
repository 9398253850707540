#include "framework/savable/savable_thread.h"

#include <exception>
#include <optional>
#include <string>
#include <utility>

#include "engine/core/log.h"
#include "engine/platform/portable.h"
#include "framework/savable/savable_file_format.h"

namespace Template::Scripts::Savable {

SavableThread::SavableThread(SavableContext context, std::shared_ptr<IFileInterface> file, ISavableContainer& container)
    : _file(std::move(file)), _context(std::move(context)), _container(container) {}

SavableThread::~SavableThread() {
  Dispose();
  if (_worker.joinable()) _worker.join();
}

void SavableThread::ReadFile(DataSource& dataSource) {
  const std::vector<std::uint8_t> bytes = _file->ReadBytes(_context.SourceFilePath);
  const std::optional<SavableFileFormat::Damage> damage = SavableFileFormat::Decode(bytes, dataSource);
  if (!damage) return;

  // The next write replaces the file; keep what it held for whoever wants to look at it.
  const std::string keptPath = _context.SourceFilePath + ".damaged";
  std::string kept = "kept as '" + keptPath + "'";
  try {
    _file->WriteBytes(keptPath, bytes);
  } catch (const std::exception& error) {
    kept = std::string("could not be kept: ") + error.what();
  }
  airlift::Log::Warning("savable store '" + _context.SourceFilePath + "': damaged at byte " +
                        std::to_string(damage->offset) + " (" + damage->what + "); starting empty, the old file " +
                        kept);
}

void SavableThread::StartAutoSave() {
  if (_isAutoSave.load()) {
    airlift::Log::Warning("Thread is already started");
    return;
  }
  // A loop stopped by Dispose may still be finishing its pass; let it end before a new one.
  if (_worker.joinable()) _worker.join();
  _isAutoSave.store(true);
  if constexpr (!airlift::kHasThreads) return;  // the owner calls Pass
  _running.store(true);
  _worker = std::thread([this] { AutoSave(); });
}

void SavableThread::Dispose() {
  {
    // Under the lock, so the worker cannot miss the wake-up between its check and its wait.
    std::lock_guard lock(_sleepLock);
    _isAutoSave.store(false);
  }
  _wake.notify_all();
}

void SavableThread::Pass() {
  const std::uint64_t t = _container.SavedTimes();
  if (t <= _currentSaveTime) return;
  try {
    WriteFile();
    _currentSaveTime = t;
  } catch (...) {
    // Quietly retried on the next pass: t is at least 1.
    _currentSaveTime = 0;
  }
}

void SavableThread::AutoSave() {
  while (_isAutoSave.load()) {
    Pass();
    std::unique_lock lock(_sleepLock);
    _wake.wait_for(lock, kPassPeriod, [this] { return !_isAutoSave.load(); });
  }
  _running.store(false);
}

void SavableThread::WriteFile() {
  const std::vector<std::uint8_t> buffer = SavableFileFormat::Encode(_container.DataSource());
  _file->WriteBytes(_context.SourceFilePath, buffer);
}

}  // namespace Template::Scripts::Savable
