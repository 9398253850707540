#pragma once

#include <memory>
#include <typeindex>
#include <utility>
#include <vector>

namespace airlift {

// Services by their exact type, at most one of each, destroyed in reverse order of creation.
// Engines and scenes each keep one list; a handful of entries, so a linear search is fastest.
template <class Base>
class ServiceList {
 public:
  ServiceList() = default;
  ServiceList(const ServiceList&) = delete;
  ServiceList& operator=(const ServiceList&) = delete;
  ~ServiceList() { Clear(); }

  template <class T>
  T* Find() const {
    for (const auto& [type, service] : _entries) {
      if (type == std::type_index(typeid(T))) return static_cast<T*>(service.get());
    }
    return nullptr;
  }

  // Replaces any earlier service of type T.
  template <class T>
  T& Set(std::unique_ptr<T> service) {
    T& ref = *service;
    for (auto& [type, existing] : _entries) {
      if (type == std::type_index(typeid(T))) {
        existing = std::move(service);
        return ref;
      }
    }
    _entries.emplace_back(std::type_index(typeid(T)), std::move(service));
    return ref;
  }

  template <class T, class... Args>
  T& FindOrCreate(Args&&... args) {
    if (T* found = Find<T>()) return *found;
    return Set(std::make_unique<T>(std::forward<Args>(args)...));
  }

  void Clear() {
    while (!_entries.empty()) _entries.pop_back();
  }

 private:
  std::vector<std::pair<std::type_index, std::unique_ptr<Base>>> _entries;
};

}  // namespace airlift
