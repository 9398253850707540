#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

#include "framework/savable/data_source.h"
#include "framework/savable/i_file_interface.h"
#include "framework/savable/i_savable_container.h"
#include "framework/savable/savable_context.h"

namespace Template::Scripts::Savable {

// Moves a store between memory and its file: one synchronous read when the store is created,
// then a background thread that rewrites the whole file whenever the store's SavedTimes has
// moved past the value it last wrote, checking every 100 ms. Write errors are swallowed and
// the write is retried on the next pass. The owner's thread never waits for the disk, except
// in the destructor, which lets a write under way finish. Where there are no threads there is
// no loop: the owner calls Pass after each change, and the write is done before it returns.
class SavableThread {
 public:
  // Checks of the store's counter are this far apart.
  static constexpr auto kPassPeriod = std::chrono::milliseconds(100);

  // `container` must outlive this object; `file` is shared with the worker.
  SavableThread(SavableContext context, std::shared_ptr<IFileInterface> file, ISavableContainer& container);
  // Stops the loop and waits for the worker to leave it.
  ~SavableThread();
  SavableThread(const SavableThread&) = delete;
  SavableThread& operator=(const SavableThread&) = delete;

  // Fills `dataSource` from the file, on the calling thread. Errors of the file interface
  // reach the caller. A file whose texts cannot be decoded loads as an empty store: its bytes
  // are kept beside it as "<file>.damaged" and one warning names the file and the offset.
  void ReadFile(DataSource& dataSource);

  // Starts the background loop; a second call only logs "Thread is already started".
  void StartAutoSave();
  // Ends the loop at its next check of the flag, without a last write; does not wait. A write
  // already under way completes.
  void Dispose();

  // One check of the store's counter, and a write when it has moved: the loop's body, or
  // the owner's call where there are no threads.
  void Pass();

  // True from StartAutoSave until the worker has left its loop.
  bool IsRunning() const { return _running.load(); }
  // True from StartAutoSave until Dispose.
  bool IsAutoSaving() const { return _isAutoSave.load(); }

 private:
  void AutoSave();
  void WriteFile();

  std::shared_ptr<IFileInterface> _file;
  SavableContext _context;
  ISavableContainer& _container;
  std::uint64_t _currentSaveTime = 0;  // whoever runs Pass, after construction
  std::atomic<bool> _isAutoSave{false};
  std::atomic<bool> _running{false};
  std::thread _worker;
  // Lets Dispose cut the worker's sleep short.
  std::mutex _sleepLock;
  std::condition_variable _wake;
};

}  // namespace Template::Scripts::Savable
