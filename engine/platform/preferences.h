#pragma once

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/core/engine.h"
#include "engine/platform/atomic_file.h"

namespace airlift {

// The preference store: small values under text keys that outlive the game's scenes
// and runs (money, best stars, settings). Kept in `prefs.json` in the directory given
// to the constructor, rewritten atomically (WriteFileAtomically) on every change, so a
// process killed at any moment leaves either the old or the new file.
//
// A key holds one value of one kind. Setting a value of another kind replaces the old
// one (SetInt("k") after SetFloat("k") leaves only the integer); a getter of the wrong
// kind answers its default, and HasKey is true whatever the kind.
//
// Keys and texts are arbitrary strings and only ever appear inside the JSON document,
// never in a path. Texts are meant to be UTF-8: an invalid byte sequence is written to
// the file as U+FFFD, so such a key or text reads back changed after a restart.
// Floats round-trip bit for bit, except that every NaN comes back as the quiet NaN.
//
// File format (hand-readable, keys sorted):
//   { "floats": { "Volume": 0.5, "Odd": "NaN" }, "ints": { "Money": 120 },
//     "strings": { "Name": "Ada" } }
// Non-finite floats are the texts "NaN", "Infinity" and "-Infinity"; the three objects
// are optional when reading.
//
// Failures never crash and lose nothing:
// - A damaged file (not JSON, truncated, wrong shapes or value types, a key in two
//   kinds) is renamed to `prefs.json.damaged-<UTC time>[-n]` (never over an earlier
//   copy), the store starts from defaults, and one log line names both files and the
//   first problem found.
// - A file that exists but cannot be read is left alone: the store starts from
//   defaults and keeps its changes in memory only, so the file is never overwritten.
// - A failed write keeps the values in memory and retries on the next change or
//   Save(); each kind of failure is logged once until a write succeeds again.
//
// Opening removes temporary files that a killed earlier run left behind, so one data
// directory belongs to one process at a time. Not thread-safe: use it from the main
// thread.
class Preferences final : public EngineService {
 public:
  static constexpr std::string_view FileName = "prefs.json";

  explicit Preferences(std::filesystem::path directory);
  // Makes a last attempt to write changes that a failed write left unsaved.
  ~Preferences();
  Preferences(const Preferences&) = delete;
  Preferences& operator=(const Preferences&) = delete;

  std::int32_t GetInt(std::string_view key, std::int32_t defaultValue = 0) const;
  float GetFloat(std::string_view key, float defaultValue = 0.0f) const;
  std::string GetString(std::string_view key, std::string_view defaultValue = {}) const;

  void SetInt(std::string_view key, std::int32_t value);
  void SetFloat(std::string_view key, float value);
  void SetString(std::string_view key, std::string_view value);

  bool HasKey(std::string_view key) const;
  void DeleteKey(std::string_view key);
  void DeleteAll();

  // Changes made while a Batch lives reach the file in one write when the outermost Batch
  // ends, so that values that belong together (a win's stars and its money) are never
  // stored one without the other. Reads see the changes at once.
  class Batch {
   public:
    explicit Batch(Preferences& prefs);
    ~Batch();
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;

   private:
    Preferences& _prefs;
  };

  // Makes room for `keys` more keys than the store holds now, and for the file they make, so
  // that setting them and writing the file allocate nothing, for integers under keys of at most
  // ReservedKeyLength characters; a key too long for std::string to hold in place (over 15
  // characters here) still costs its own text. Call it where allocating is cheap (a level's
  // load) for the keys a later moment may add.
  static constexpr std::size_t ReservedKeyLength = 40;
  void Reserve(std::size_t keys);

  // Writes the file now (inside a Batch: when it ends). Every change already does; this
  // retries after a failure.
  // False when the file could not be written (or writing is off, see IsPersistent).
  bool Save();

  const std::filesystem::path& FilePath() const { return _path; }
  // False when the store keeps changes in memory only because the existing file could
  // be neither read nor set aside.
  bool IsPersistent() const { return _persistent; }

 private:
  using Value = std::variant<std::int32_t, float, std::string>;
  struct Entry {
    std::string key;
    Value value;
  };
  using Entries = std::vector<Entry>;

  void Load();
  void SetAside(const std::string& problem);
  void Set(std::string_view key, Value value);
  bool Persist();
  // The file's text for the values now, into _encoded.
  void Encode();
  // The entry of `key`, or end().
  Entries::const_iterator Find(std::string_view key) const;
  // Where `key` is or would go.
  Entries::iterator LowerBound(std::string_view key);
  static bool KeyBefore(const Entry& entry, std::string_view key);

  std::filesystem::path _path;
  AtomicFileWriter _writer;
  // Sorted by key: a few dozen small values, looked up by binary search, and a vector keeps
  // the room Reserve made.
  Entries _values;
  std::string _encoded;  // the file's last text; its room is reused by the next write
  bool _persistent = true;
  bool _dirty = false;  // memory holds changes the file does not
  int _batches = 0;     // Batches alive; the file is written when the last one ends
  std::set<FileError> _reportedFailures;
};

}  // namespace airlift
