#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace airlift {

// Where watched Transforms report that they may have moved (see Transform::Watch): keys in the
// watcher's own numbering, each listed once until the watcher clears the list. Owned by the
// watcher. It grows to the largest key and the number of keys marked at once, and then marks
// without allocating; it starts with room for a level's bodies and colliders.
class TransformChangeList {
 public:
  static constexpr size_t kRoom = 512;
  TransformChangeList() {
    _changed.reserve(kRoom);
    _listed.reserve(kRoom);
  }

  void Mark(uint32_t key) {
    if (key >= _listed.size()) _listed.resize(key + 1, 0);
    if (_listed[key]) return;
    _listed[key] = 1;
    _changed.push_back(key);
  }
  bool Listed(uint32_t key) const { return key < _listed.size() && _listed[key]; }
  // Marked since the last Clear, first marked first.
  const std::vector<uint32_t>& Changed() const { return _changed; }
  void Clear() {
    for (uint32_t key : _changed) _listed[key] = 0;
    _changed.clear();
  }

 private:
  std::vector<uint32_t> _changed;
  std::vector<uint8_t> _listed;  // by key
};

}  // namespace airlift
