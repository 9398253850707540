#include "engine/platform/preferences.h"


#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>

#include "engine/core/log.h"
#include "engine/platform/portable.h"

namespace airlift {
namespace {

using Json = nlohmann::json;

constexpr char Ints[] = "ints";
constexpr char Floats[] = "floats";
constexpr char Strings[] = "strings";

// Keys are arbitrary text; quoted and escaped they cannot break the one-line message.
std::string Quoted(std::string_view text) {
  return Json(std::string(text)).dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string QuotedPath(const std::filesystem::path& path) { return Quoted(path.string()); }

std::string KindName(const Json& value) {
  if (value.is_number_integer()) return "an integer";
  if (value.is_number_float()) return "a fractional number";
  if (value.is_string()) return "a text";
  if (value.is_boolean()) return "a boolean";
  if (value.is_null()) return "null";
  if (value.is_array()) return "an array";
  return "an object";
}

Json FloatToJson(float value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
  // Written as the shortest decimal that reads back as this float ("0.1", not the
  // double's "0.10000000149011612"), unless going through a double would round that
  // decimal to another float; then as the exact double, which always comes back.
  char text[32];
  if (char* end = ShortestText(text, text + sizeof(text) - 1, value)) {
    *end = '\0';
    double shortest = std::strtod(text, nullptr);
    if (BitCast<std::uint32_t>(static_cast<float>(shortest)) == BitCast<std::uint32_t>(value)) {
      return shortest;
    }
  }
  return static_cast<double>(value);
}

std::optional<float> FloatFromJson(const Json& value) {
  if (value.is_string()) {
    const std::string& text = value.get_ref<const std::string&>();
    if (text == "NaN") return std::numeric_limits<float>::quiet_NaN();
    if (text == "Infinity") return std::numeric_limits<float>::infinity();
    if (text == "-Infinity") return -std::numeric_limits<float>::infinity();
    return std::nullopt;
  }
  if (!value.is_number()) return std::nullopt;
  double number = value.get<double>();
  // Beyond the midpoint between the largest float and 2^128 a number rounds to infinity;
  // below it (the shortest text of the largest float is a little above it) to a float.
  constexpr double FloatOverflow = 0x1.ffffffp127;
  if (!std::isfinite(number) || std::fabs(number) >= FloatOverflow) return std::nullopt;
  return static_cast<float>(number);
}

std::optional<std::int32_t> IntFromJson(const Json& value) {
  if (value.is_number_unsigned()) {
    auto number = value.get<std::uint64_t>();
    if (number > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) return std::nullopt;
    return static_cast<std::int32_t>(number);
  }
  if (value.is_number_integer()) {
    auto number = value.get<std::int64_t>();
    if (number < std::numeric_limits<std::int32_t>::min() || number > std::numeric_limits<std::int32_t>::max()) {
      return std::nullopt;
    }
    return static_cast<std::int32_t>(number);
  }
  return std::nullopt;
}

// The same stored value, floats compared by bits so that 0 -> -0 is still a change.
bool SameValue(const std::variant<std::int32_t, float, std::string>& a,
               const std::variant<std::int32_t, float, std::string>& b) {
  if (a.index() != b.index()) return false;
  if (const float* x = std::get_if<float>(&a)) {
    return BitCast<std::uint32_t>(*x) == BitCast<std::uint32_t>(std::get<float>(b));
  }
  return a == b;
}

std::string UtcStamp() {
  std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm utc{};
  gmtime_r(&now, &utc);
  char text[32];
  std::strftime(text, sizeof(text), "%Y%m%dT%H%M%SZ", &utc);
  return text;
}

// Renames without replacing an existing file. False with errno set on failure.
bool RenameNoReplace(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (RenameExclusive(from.c_str(), to.c_str())) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  // The file system cannot rename exclusively; check first (one process owns the folder).
  std::error_code error;
  if (std::filesystem::exists(to, error)) {
    errno = EEXIST;
    return false;
  }
  return ::rename(from.c_str(), to.c_str()) == 0;
}

// Text that the JSON writer would copy unchanged between quotes: printable ASCII but for
// the quote and the backslash. Anything else is left to the writer's escaping.
bool IsPlainText(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 0x20 && byte < 0x7f && c != '"' && c != '\\';
  });
}

// Room in the file for one value of a reserved key: indent, quotes, colon, the value, comma.
constexpr std::size_t ReservedEntryBytes = 2 * Preferences::ReservedKeyLength + 16;

}  // namespace

Preferences::Preferences(std::filesystem::path directory)
    : _path(std::move(directory) / FileName), _writer(_path) {
  RemoveLeftoverTemporaryFiles(_path);
  Load();
}

Preferences::~Preferences() {
  if (_dirty) Persist();
}

void Preferences::Load() {
  std::string text;
  FileResult read = ReadFile(_path, text);
  if (read.error == FileError::NotFound) return;
  if (!read) {
    _persistent = false;
    Log::Warning("Preferences: " + read.message + "; starting from defaults and keeping changes in memory only");
    return;
  }

  Json document;
  try {
    document = Json::parse(text);
  } catch (const Json::parse_error& error) {
    // what() reads "[json.exception.parse_error.101] parse error at line 1, ..."
    std::string message = error.what();
    if (std::size_t end = message.find("] "); end != std::string::npos) message.erase(0, end + 2);
    // The parser quotes what it last read, which may be any bytes of the damaged file.
    for (char& c : message) {
      if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7f) c = '?';
    }
    SetAside(message);
    return;
  }
  if (!document.is_object()) {
    SetAside("expected an object at the top, found " + KindName(document));
    return;
  }

  std::map<std::string, Value, std::less<>> values;  // sorted, and finds a key given twice
  for (const auto& [section, members] : document.items()) {
    if (section != Ints && section != Floats && section != Strings) {
      SetAside("unexpected member " + Quoted(section) + " at the top");
      return;
    }
    if (!members.is_object()) {
      SetAside(section + ": expected an object, found " + KindName(members));
      return;
    }
    for (const auto& [key, value] : members.items()) {
      std::optional<Value> parsed;
      std::string expected;
      if (section == Ints) {
        if (auto number = IntFromJson(value)) parsed = *number;
        expected = "a 32-bit integer";
      } else if (section == Floats) {
        if (auto number = FloatFromJson(value)) parsed = *number;
        expected = "a number within float range, \"NaN\", \"Infinity\" or \"-Infinity\"";
      } else {
        if (value.is_string()) parsed = value.get<std::string>();
        expected = "a text";
      }
      const std::string where = section + "[" + Quoted(key) + "]";
      if (!parsed) {
        SetAside(where + ": expected " + expected + ", found " + KindName(value) + " " +
                 value.dump(-1, ' ', false, Json::error_handler_t::replace).substr(0, 40));
        return;
      }
      if (!values.emplace(key, std::move(*parsed)).second) {
        SetAside(where + ": the key also holds a value of another kind");
        return;
      }
    }
  }
  _values.clear();
  _values.reserve(values.size());
  for (auto& [key, value] : values) _values.push_back({key, std::move(value)});
}

void Preferences::SetAside(const std::string& problem) {
  const std::filesystem::path folder = _path.parent_path();
  const std::string base = _path.filename().string() + ".damaged-" + UtcStamp();
  std::filesystem::path aside;
  int err = 0;
  for (int attempt = 1; attempt < 1000; ++attempt) {
    aside = folder / (attempt == 1 ? base : base + "-" + std::to_string(attempt));
    if (RenameNoReplace(_path, aside)) {
      err = 0;
      break;
    }
    err = errno;
    if (err != EEXIST) break;
  }
  if (err == 0) {
    Log::Error("Preferences: " + QuotedPath(_path) + " is damaged (" + problem + "); set aside as " +
               QuotedPath(aside) + ", starting from defaults");
    return;
  }
  // Writing now would destroy the only copy of whatever the file still holds.
  _persistent = false;
  Log::Error("Preferences: " + QuotedPath(_path) + " is damaged (" + problem + ") and cannot be set aside (" +
             ErrnoText(err) + "); starting from defaults, keeping changes in memory only");
}

std::int32_t Preferences::GetInt(std::string_view key, std::int32_t defaultValue) const {
  auto found = Find(key);
  if (found == _values.end()) return defaultValue;
  const std::int32_t* value = std::get_if<std::int32_t>(&found->value);
  return value ? *value : defaultValue;
}

float Preferences::GetFloat(std::string_view key, float defaultValue) const {
  auto found = Find(key);
  if (found == _values.end()) return defaultValue;
  const float* value = std::get_if<float>(&found->value);
  return value ? *value : defaultValue;
}

std::string Preferences::GetString(std::string_view key, std::string_view defaultValue) const {
  auto found = Find(key);
  if (found == _values.end()) return std::string(defaultValue);
  const std::string* value = std::get_if<std::string>(&found->value);
  return value ? *value : std::string(defaultValue);
}

void Preferences::SetInt(std::string_view key, std::int32_t value) { Set(key, value); }
void Preferences::SetFloat(std::string_view key, float value) { Set(key, value); }
void Preferences::SetString(std::string_view key, std::string_view value) { Set(key, std::string(value)); }

void Preferences::Set(std::string_view key, Value value) {
  auto found = LowerBound(key);
  if (found != _values.end() && found->key == key) {
    // Games set the same value every frame; that must not cost a write each time.
    if (SameValue(found->value, value) && !_dirty) return;
    found->value = std::move(value);
  } else {
    _values.insert(found, Entry{std::string(key), std::move(value)});
  }
  _dirty = true;
  Persist();
}

bool Preferences::HasKey(std::string_view key) const { return Find(key) != _values.end(); }

bool Preferences::KeyBefore(const Entry& entry, std::string_view key) { return entry.key < key; }

Preferences::Entries::iterator Preferences::LowerBound(std::string_view key) {
  return std::lower_bound(_values.begin(), _values.end(), key, KeyBefore);
}

Preferences::Entries::const_iterator Preferences::Find(std::string_view key) const {
  auto found = std::lower_bound(_values.begin(), _values.end(), key, KeyBefore);
  return found != _values.end() && found->key == key ? found : _values.end();
}

void Preferences::Reserve(std::size_t keys) {
  _values.reserve(_values.size() + keys);
  Encode();
  _encoded.reserve(_encoded.size() + keys * ReservedEntryBytes);
}

void Preferences::DeleteKey(std::string_view key) {
  auto found = Find(key);
  if (found == _values.end()) return;
  _values.erase(found);
  _dirty = true;
  Persist();
}

void Preferences::DeleteAll() {
  if (_values.empty() && !_dirty) return;
  _values.clear();
  _dirty = true;
  Persist();
}

bool Preferences::Save() {
  _dirty = true;
  return Persist();
}

Preferences::Batch::Batch(Preferences& prefs) : _prefs(prefs) { ++_prefs._batches; }

Preferences::Batch::~Batch() {
  if (--_prefs._batches == 0 && _prefs._dirty) _prefs.Persist();
}

void Preferences::Encode() {
  const bool plain = std::all_of(_values.begin(), _values.end(), [](const Entry& entry) {
    if (!IsPlainText(entry.key) || std::holds_alternative<float>(entry.value)) return false;
    const std::string* text = std::get_if<std::string>(&entry.value);
    return !text || IsPlainText(*text);
  });
  if (!plain) {
    Json document = {{Ints, Json::object()}, {Floats, Json::object()}, {Strings, Json::object()}};
    for (const auto& [key, value] : _values) {
      if (const std::int32_t* number = std::get_if<std::int32_t>(&value)) {
        document[Ints][key] = *number;
      } else if (const float* real = std::get_if<float>(&value)) {
        document[Floats][key] = FloatToJson(*real);
      } else {
        document[Strings][key] = std::get<std::string>(value);
      }
    }
    // Invalid UTF-8 becomes U+FFFD rather than an exception: the store must never throw.
    _encoded = document.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
    return;
  }
  // Integers and plain texts, the game's whole store, written as the JSON writer lays them
  // out, into the room of the last write: a change in play costs no allocation.
  _encoded.clear();
  auto section = [this](const char* name, auto holds, auto write) {
    _encoded.append("  \"").append(name).append("\": {");
    bool first = true;
    for (const Entry& entry : _values) {
      if (!holds(entry.value)) continue;
      _encoded.append(first ? "\n    \"" : ",\n    \"").append(entry.key).append("\": ");
      write(entry.value);
      first = false;
    }
    _encoded.append(first ? "}" : "\n  }");
  };
  _encoded.append("{\n");
  section(Floats, [](const Value&) { return false; }, [](const Value&) {});
  _encoded.append(",\n");
  section(
      Ints, [](const Value& v) { return std::holds_alternative<std::int32_t>(v); },
      [this](const Value& v) {
        char digits[16];
        const auto written = std::to_chars(digits, digits + sizeof(digits), std::get<std::int32_t>(v));
        _encoded.append(digits, written.ptr);
      });
  _encoded.append(",\n");
  section(
      Strings, [](const Value& v) { return std::holds_alternative<std::string>(v); },
      [this](const Value& v) { _encoded.append("\"").append(std::get<std::string>(v)).append("\""); });
  _encoded.append("\n}\n");
}

bool Preferences::Persist() {
  if (!_persistent) return false;
  // Written once when the outermost batch ends.
  if (_batches > 0) return true;
  Encode();
  FileResult written = _writer.Write(_encoded);
  if (written) {
    _dirty = false;
    _reportedFailures.clear();
    return true;
  }
  if (written.error == FileError::SyncFolder) {
    // The new file is in place; only its durability across a power cut is in doubt.
    _dirty = false;
  }
  if (_reportedFailures.insert(written.error).second) {
    Log::Warning("Preferences: " + written.message + "; keeping values in memory (not logged again until a save " +
                 "succeeds)");
  }
  return false;
}

}  // namespace airlift
