#pragma once

#include <algorithm>
#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

#include "framework/utils/i_pool_object.h"

namespace Template::Scripts::Utils {

// A process-wide pool per object type T, split into one sub-pool per id object, so that kinds
// of T (each named by an id object, such as a shared description asset) stay apart. Ids are
// compared by identity: two ids with equal contents are still two kinds. Objects and ids are
// shared: the pool keeps them alive while it holds them. First in, first out within a kind.
// Main thread only; no locks.
template <class TId, class T>
class PoolWithSO {
  static_assert(std::is_base_of_v<IPoolObject, T>, "pooled types implement IPoolObject");

 public:
  using IdRef = std::shared_ptr<const TId>;

  struct PoolObj {
    IdRef Id;
    std::vector<std::shared_ptr<T>> List;
  };

  PoolWithSO() = delete;

  // The object of kind `id` pooled longest ago, after its OnExitPool. When the kind has none,
  // `onMissing` is called first and is expected to pool at least one through SetInPool; if it
  // did not, the answer is null.
  static std::shared_ptr<T> GetFromPool(const IdRef& id, const std::function<void()>& onMissing) {
    PoolObj* entry = Find(id);
    if (!entry || entry->List.empty()) {
      if (onMissing) onMissing();
      entry = Find(id);
    }
    if (!entry || entry->List.empty()) return nullptr;
    std::shared_ptr<T> obj = std::move(entry->List.front());
    entry->List.erase(entry->List.begin());
    obj->OnExitPool();
    return obj;
  }

  // Always tells `obj` OnEnterPool, even when it is pooled already; it is kept once per kind.
  static void SetInPool(const IdRef& id, const std::shared_ptr<T>& obj) {
    if (!obj) return;
    obj->OnEnterPool();
    PoolObj* entry = Find(id);
    if (!entry) {
      Entries().push_back(PoolObj{id, {obj}});
      return;
    }
    if (std::find(entry->List.begin(), entry->List.end(), obj) == entry->List.end()) entry->List.push_back(obj);
  }

  // Drops every kind and lets go of their objects without telling them.
  static void ForceClearAll() { Entries().clear(); }

  // Objects pooled for `id`.
  static size_t Count(const IdRef& id) {
    const PoolObj* entry = Find(id);
    return entry ? entry->List.size() : 0;
  }

 private:
  static std::vector<PoolObj>& Entries() {
    static std::vector<PoolObj> entries;
    return entries;
  }
  static PoolObj* Find(const IdRef& id) {
    auto& entries = Entries();
    auto it = std::find_if(entries.begin(), entries.end(), [&](const PoolObj& e) { return e.Id == id; });
    return it == entries.end() ? nullptr : &*it;
  }
};

}  // namespace Template::Scripts::Utils
