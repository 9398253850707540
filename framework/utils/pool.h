#pragma once

#include <algorithm>
#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

#include "framework/utils/i_pool_object.h"

namespace Template::Scripts::Utils {

// A process-wide pool of reusable objects, one per type T. Objects are shared: a pooled
// object stays alive while the pool holds it, and identity (the pointer) tells objects apart.
// First in, first out. Main thread only; no locks.
template <class T>
class Pool {
  static_assert(std::is_base_of_v<IPoolObject, T>, "pooled types implement IPoolObject");

 public:
  Pool() = delete;

  // The object pooled longest ago, after its OnExitPool; with an empty pool, a new one from
  // `onMissing` as it is (no OnExitPool), or null when there is no `onMissing`.
  static std::shared_ptr<T> GetFromPool(const std::function<std::shared_ptr<T>()>& onMissing) {
    auto& list = List();
    if (list.empty()) return onMissing ? onMissing() : nullptr;
    std::shared_ptr<T> obj = std::move(list.front());
    list.erase(list.begin());
    obj->OnExitPool();
    return obj;
  }

  // Always tells `obj` OnEnterPool, even when it is pooled already; it is kept once.
  static void SetInPool(const std::shared_ptr<T>& obj) {
    if (!obj) return;
    obj->OnEnterPool();
    auto& list = List();
    if (std::find(list.begin(), list.end(), obj) == list.end()) list.push_back(obj);
  }

  // Lets go of every pooled object without telling them.
  static void ForceClearAll() { List().clear(); }

  static size_t Count() { return List().size(); }

 private:
  static std::vector<std::shared_ptr<T>>& List() {
    static std::vector<std::shared_ptr<T>> list;
    return list;
  }
};

}  // namespace Template::Scripts::Utils
