/*
 * Keeps a store's entries in memory and hands them to a save worker that writes them to a file.
 * Typed calls pass through the Save, Delete and Get templates, which use Table to find the arrays
 * for the value's type and SavableAPIUtils to change them. Once the worker runs, _data is touched
 * only under _lock, and _savedTimes tells the worker that something changed. Logging and writing
 * happen after the lock is released.
 */
#include "framework/savable/savable_api.h"

#include <utility>

#include "engine/core/log.h"
#include "engine/platform/portable.h"
#include "framework/savable/savable_api_utils.h"

namespace Template::Scripts::Savable {

namespace {

// Where each value type lives in a DataSource, and its name for log lines.
template <class T>
struct Table;

// The member pointers are template arguments, so each accessor returns a reference straight into
// the given DataSource. Table itself has no general definition, so a type without a specialisation
// below fails to compile.
template <class T, auto CountField, auto IdsField, auto ValuesField>
struct TableOf {
  static std::uint16_t& Count(DataSource& d) { return d.*CountField; }
  static std::vector<std::uint16_t>& Ids(DataSource& d) { return d.*IdsField; }
  static std::vector<T>& Values(DataSource& d) { return d.*ValuesField; }
};

template <>
struct Table<std::int32_t> : TableOf<std::int32_t, &DataSource::CountInts, &DataSource::IntIds, &DataSource::Ints> {
  static constexpr const char* kName = "int32";
};
template <>
struct Table<std::uint32_t>
    : TableOf<std::uint32_t, &DataSource::CountUInts, &DataSource::UIntIds, &DataSource::UInts> {
  static constexpr const char* kName = "uint32";
};
template <>
struct Table<std::int64_t> : TableOf<std::int64_t, &DataSource::CountLong, &DataSource::LongIds, &DataSource::Longs> {
  static constexpr const char* kName = "int64";
};
template <>
struct Table<std::uint64_t>
    : TableOf<std::uint64_t, &DataSource::CountULong, &DataSource::ULongIds, &DataSource::ULongs> {
  static constexpr const char* kName = "uint64";
};
template <>
struct Table<float> : TableOf<float, &DataSource::CountFloat, &DataSource::FloatIds, &DataSource::Floats> {
  static constexpr const char* kName = "float32";
};
template <>
struct Table<double> : TableOf<double, &DataSource::CountDouble, &DataSource::DoubleIds, &DataSource::Doubles> {
  static constexpr const char* kName = "float64";
};
template <>
struct Table<std::string>
    : TableOf<std::string, &DataSource::CountString, &DataSource::StringIds, &DataSource::Strings> {
  static constexpr const char* kName = "text";
};

}  // namespace

// _path has to be initialised before _savable, because the context is moved from there and its
// path may then be empty.
SavableAPI::SavableAPI(SavableContext context, std::shared_ptr<IFileInterface> file)
    : _path(context.SourceFilePath),
      _savable(std::make_unique<SavableThread>(std::move(context), std::move(file), *this)) {
  // The worker does not exist yet: no lock needed for the load.
  _savable->ReadFile(_data);
  // Must come after ReadFile, which fills _data without the lock.
  _savable->StartAutoSave();
}

SavableAPI::~SavableAPI() {
  // The worker reads _data; it must be gone before the members are.
  _savable.reset();
}

template <class T>
void SavableAPI::Save(std::uint16_t id, T value) {
  // Carries the outcome out of the locked block, so that the warning is logged without holding up
  // other threads.
  bool stored = false;
  {
    std::lock_guard lock(_lock);
    stored = SavableAPIUtils::Update(Table<T>::Count(_data), Table<T>::Ids(_data), Table<T>::Values(_data), id,
                                     std::move(value));
    // Counted after the change and under the same lock. A worker that sees the new count and then
    // copies the entries is sure to find the change; counting before the change could let it
    // record the count with old data. A refused value is not counted.
    if (stored) _savedTimes.fetch_add(1);
  }
  if (!stored) LogFull(Table<T>::kName, id);
  WriteWithoutThreads();
}

template <class T>
void SavableAPI::Delete(std::uint16_t id) {
  {
    std::lock_guard lock(_lock);
    SavableAPIUtils::Delete(Table<T>::Ids(_data), Table<T>::Values(_data), Table<T>::Count(_data), id);
    // Counted even when the id had no entry, unlike Save, which counts only what was stored.
    _savedTimes.fetch_add(1);
  }
  WriteWithoutThreads();
}

// On a platform without threads, the save pass runs here on the caller's own thread, while
// auto-saving is on. Call it without holding _lock: the worker was given this store, and
// DataSource() takes the lock itself.
void SavableAPI::WriteWithoutThreads() {
  if constexpr (!airlift::kHasThreads) {
    if (_savable->IsAutoSaving()) _savable->Pass();
  }
}

// A missing id may be added with the default value. That neither moves _savedTimes nor starts a
// pass, but the entry is part of any later DataSource() copy.
template <class T>
T SavableAPI::Get(std::uint16_t id, T defaultValue) {
  bool refused = false;
  T value;
  {
    // Get may append, which is a change the save thread must not see half done.
    std::lock_guard lock(_lock);
    value = SavableAPIUtils::GetValue(Table<T>::Count(_data), Table<T>::Ids(_data), Table<T>::Values(_data), id,
                                      std::move(defaultValue), &refused);
  }
  if (refused) LogFull(Table<T>::kName, id);
  return value;
}

// Uses only _path and its arguments, not _data, so it needs no lock.
void SavableAPI::LogFull(const char* typeName, std::uint16_t id) const {
  airlift::Log::Warning("savable store '" + _path + "': the " + typeName + " table is full (" +
                        std::to_string(SavableAPIUtils::kMaxCount) + " entries); id " + std::to_string(id) +
                        " was not added");
}

// In these wrappers the value's type selects the table; Delete takes no value, so it names the
// type. Each type has its own ids: id 7 as an int and id 7 as a float are separate entries.
void SavableAPI::SaveInt(std::uint16_t id, std::int32_t value) { Save(id, value); }
void SavableAPI::DeleteInt(std::uint16_t id) { Delete<std::int32_t>(id); }
std::int32_t SavableAPI::GetInt(std::uint16_t id, std::int32_t defaultValue) { return Get(id, defaultValue); }

void SavableAPI::SaveUInt(std::uint16_t id, std::uint32_t value) { Save(id, value); }
void SavableAPI::DeleteUInt(std::uint16_t id) { Delete<std::uint32_t>(id); }
std::uint32_t SavableAPI::GetUInt(std::uint16_t id, std::uint32_t defaultValue) { return Get(id, defaultValue); }

void SavableAPI::SaveLong(std::uint16_t id, std::int64_t value) { Save(id, value); }
void SavableAPI::DeleteLong(std::uint16_t id) { Delete<std::int64_t>(id); }
std::int64_t SavableAPI::GetLong(std::uint16_t id, std::int64_t defaultValue) { return Get(id, defaultValue); }

void SavableAPI::SaveULong(std::uint16_t id, std::uint64_t value) { Save(id, value); }
void SavableAPI::DeleteULong(std::uint16_t id) { Delete<std::uint64_t>(id); }
std::uint64_t SavableAPI::GetULong(std::uint16_t id, std::uint64_t defaultValue) { return Get(id, defaultValue); }

void SavableAPI::SaveFloat(std::uint16_t id, float value) { Save(id, value); }
void SavableAPI::DeleteFloat(std::uint16_t id) { Delete<float>(id); }
double SavableAPI::GetFloat(std::uint16_t id, float defaultValue) { return Get(id, defaultValue); }

void SavableAPI::SaveDouble(std::uint16_t id, double value) { Save(id, value); }
void SavableAPI::DeleteDouble(std::uint16_t id) { Delete<double>(id); }
double SavableAPI::GetDouble(std::uint16_t id, double defaultValue) { return Get(id, defaultValue); }

void SavableAPI::SaveString(std::uint16_t id, std::string value) { Save(id, std::move(value)); }
void SavableAPI::DeleteString(std::uint16_t id) { Delete<std::string>(id); }
std::string SavableAPI::GetString(std::uint16_t id, std::string defaultValue) {
  return Get(id, std::move(defaultValue));
}

// The copy is made before the guard unlocks, so later saves cannot change the list the caller
// holds.
std::vector<std::uint16_t> SavableAPI::GetAllIdsOfString() const {
  std::lock_guard lock(_lock);
  return _data.StringIds;
}

Savable::DataSource SavableAPI::DataSource() const {
  std::lock_guard lock(_lock);
  return _data;
}

// Only the worker is told to stop; _data stays in place, and the destructor still releases the
// worker object.
void SavableAPI::Dispose() { _savable->Dispose(); }

}  // namespace Template::Scripts::Savable
