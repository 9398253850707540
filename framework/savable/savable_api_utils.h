#pragma once

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "framework/savable/i_byte_reader.h"

namespace Template::Scripts::Savable {

// The four operations on one type's (count, ids, values) triple of a store, written once for
// every value type. Ids are unique while every change goes through these operations; a
// damaged file can bring duplicates, and then Update and GetValue act on the first occurrence
// and Delete removes the last.
class SavableAPIUtils {
 public:
  // The count is 16 bits wide in memory and in the file.
  static constexpr std::uint16_t kMaxCount = 65535;

  // `count` values read in order; zero values (empty texts) past the end of the data.
  template <class T>
  static std::vector<T> Create(std::uint16_t count, IByteReader<T>& reader) {
    std::vector<T> array;
    array.reserve(count);
    for (std::uint16_t i = 0; i < count; ++i) array.push_back(reader.Read());
    return array;
  }

  // Overwrites the value of `id` in place, or appends (id, value) as the last entry. Returns
  // false and changes nothing when `id` is new and the triple already holds kMaxCount entries:
  // a larger count would wrap and corrupt the file.
  template <class T>
  [[nodiscard]] static bool Update(std::uint16_t& count, std::vector<std::uint16_t>& ids, std::vector<T>& array,
                                   std::uint16_t id, T value) {
    assert(ids.size() == count && array.size() == count);
    for (std::size_t i = 0; i < count; ++i) {
      if (ids[i] == id) {
        array[i] = std::move(value);
        return true;
      }
    }
    if (count == kMaxCount) return false;
    ids.push_back(id);
    array.push_back(std::move(value));
    ++count;
    return true;
  }

  // Removes the last entry of `id`; later entries move down by one. Nothing when absent.
  template <class T>
  static void Delete(std::vector<std::uint16_t>& ids, std::vector<T>& array, std::uint16_t& countArray,
                     std::uint16_t id) {
    assert(ids.size() == array.size());
    const auto last = std::find(ids.rbegin(), ids.rend(), id);
    if (last == ids.rend()) return;
    const auto index = static_cast<std::ptrdiff_t>(ids.size()) - 1 - (last - ids.rbegin());
    ids.erase(ids.begin() + index);
    array.erase(array.begin() + index);
    countArray = static_cast<std::uint16_t>(ids.size());
  }

  // The value of the first entry of `id`; when there is none, appends (id, defaultValue) as
  // Update does and returns defaultValue. `refused`, when given, tells whether the append was
  // refused because the triple is full.
  template <class T>
  static T GetValue(std::uint16_t& count, std::vector<std::uint16_t>& ids, std::vector<T>& array, std::uint16_t id,
                    T defaultValue, bool* refused = nullptr) {
    if (refused != nullptr) *refused = false;
    const auto found = std::find(ids.begin(), ids.end(), id);
    if (found != ids.end()) return array[static_cast<std::size_t>(found - ids.begin())];
    const bool added = Update(count, ids, array, id, defaultValue);
    if (refused != nullptr) *refused = !added;
    return defaultValue;
  }
};

}  // namespace Template::Scripts::Savable
