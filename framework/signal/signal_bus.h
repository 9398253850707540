#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/core/object.h"

namespace Template::Scripts::Signal {

// Names one subscription of a plain callable, which has no identity of its own to compare.
struct SignalToken {
  uint64_t id = 0;
  explicit operator bool() const { return id != 0; }
  bool operator==(const SignalToken&) const = default;
};

// The scene's publish-and-subscribe bus, keyed by the exact signal type. One per scene, made by
// the bootstrap and handed out through `In` points (hence an airlift::Object, so a Ref can hold
// it). Main thread only, no locks.
//
// Dispatch is synchronous, in subscription order, and re-entrant: a callback may fire any signal,
// which is delivered completely before the outer dispatch goes on. A callback removed during a
// dispatch (by itself or another) is not called again by it; one added during it is first called
// by the next. Nothing is caught: an exception from a callback ends the dispatch and reaches the
// caller of Fire, with the subscriptions left as they were.
class SignalBus final : public airlift::Object {
 public:
  SignalBus() = default;
  ~SignalBus() override;

  // Appends `object.method` to the list of T. Two subscriptions are equal when they name the same
  // method of the same object. A subscriber that is an airlift::Object is skipped once it is
  // destroyed; any other subscriber must unsubscribe before it dies.
  template <class T, class C, class M>
  void Sub(C& object, void (M::*method)(T)) {
    AddMember<T>(object, method);
  }
  template <class T, class C, class M>
  void Sub(C& object, void (M::*method)(const T&)) {
    AddMember<T>(object, method);
  }
  // Appends a plain callable; the token is the only way to remove it.
  template <class T>
  SignalToken Sub(std::function<void(T)> callBack) {
    const SignalToken token{_nextToken++};
    auto slot = std::make_unique<Slot<T>>();
    slot->key.token = token.id;
    slot->call = [f = std::move(callBack)](const T& data) { f(data); };
    Add<T>(std::move(slot));
    return token;
  }

  // Removes the first subscription of T equal to the given one; nothing when there is none.
  template <class T, class C, class M>
  void UnSub(C& object, void (M::*method)(T)) {
    Remove<T>(MemberKey(object, method));
  }
  template <class T, class C, class M>
  void UnSub(C& object, void (M::*method)(const T&)) {
    Remove<T>(MemberKey(object, method));
  }
  template <class T>
  void UnSub(SignalToken token) {
    CallbackKey key;
    key.token = token.id;
    Remove<T>(key);
  }

  // Calls every callback of T with a copy of `data`, in subscription order. Allocates nothing:
  // the list is walked in place up to its length when the dispatch began, and while any
  // dispatch of T runs, removals only mark their slots (the outermost dispatch erases them).
  template <class T>
  void Fire(const T& data) {
    // A signal nobody has subscribed to has no list, and gets none: firing it allocates nothing.
    List<T>* found = FindList<T>();
    if (!found) return;
    List<T>& list = *found;
    DispatchScope scope(*this, list);
    const size_t count = list.slots.size();
    for (size_t i = 0; i < count; ++i) {
      // Through a pointer: a callback may subscribe and so move the vector, never the slot.
      Slot<T>* slot = list.slots[i].get();
      if (slot->removed || !slot->Alive()) continue;
      slot->call(data);
      if (scope.BusGone()) return;  // a callback discarded the bus (and its scene)
    }
  }

  // Removes every subscription of every type.
  void Clear();
  void Dispose() { Clear(); }

 private:
  // Identity of a callback: a method of an object, or a token for a plain callable.
  struct CallbackKey {
    static constexpr size_t kMethodSize = 2 * sizeof(void*);
    const void* object = nullptr;
    std::type_index methodType = typeid(void);
    alignas(std::max_align_t) std::array<unsigned char, kMethodSize> method{};
    bool (*sameMethod)(const unsigned char*, const unsigned char*) = nullptr;
    uint64_t token = 0;

    bool operator==(const CallbackKey& other) const {
      if (object != other.object || token != other.token || methodType != other.methodType) return false;
      return !sameMethod || sameMethod(method.data(), other.method.data());
    }
  };

  struct SlotBase {
    virtual ~SlotBase() = default;
    CallbackKey key;
    bool tracked = false;  // the subscriber is an airlift::Object whose end we can see
    std::weak_ptr<const airlift::Object::Lifetime> life;
    bool removed = false;
    bool Alive() const { return !tracked || !life.expired(); }
  };
  template <class T>
  struct Slot : SlotBase {
    std::function<void(const T&)> call;
  };

  struct ListBase {
    virtual ~ListBase() = default;
    virtual void MarkAllRemoved() = 0;
    virtual void Compact() = 0;
    int dispatching = 0;  // dispatches of this list in progress (re-entrant firing nests them)
  };
  template <class T>
  struct List : ListBase {
    std::vector<std::unique_ptr<Slot<T>>> slots;
    void MarkAllRemoved() override {
      for (auto& slot : slots) slot->removed = true;
    }
    // Subscriptions removed or of destroyed objects can never be called or removed by name (a
    // new object may reuse the address), so they go whenever no dispatch is walking the list.
    void Compact() override {
      if (dispatching == 0) std::erase_if(slots, [](const auto& slot) { return slot->removed || !slot->Alive(); });
    }
  };

  // Counts a dispatch of a list; the outermost one tidies it on the way out, also when a
  // callback throws, unless a callback destroyed the bus meanwhile.
  class DispatchScope {
   public:
    DispatchScope(const SignalBus& bus, ListBase& list) : _bus(bus.LifetimeToken()), _list(list) {
      ++_list.dispatching;
    }
    ~DispatchScope() {
      if (BusGone()) return;
      --_list.dispatching;
      _list.Compact();
    }
    DispatchScope(const DispatchScope&) = delete;
    DispatchScope& operator=(const DispatchScope&) = delete;
    bool BusGone() const { return _bus.expired(); }

   private:
    std::weak_ptr<const airlift::Object::Lifetime> _bus;
    ListBase& _list;
  };

  template <class P>
  static bool SameMethod(const unsigned char* a, const unsigned char* b) {
    P pa;
    P pb;
    std::memcpy(&pa, a, sizeof(P));
    std::memcpy(&pb, b, sizeof(P));
    return pa == pb;
  }

  template <class C, class P>
  static CallbackKey MemberKey(C& object, P method) {
    static_assert(sizeof(P) <= CallbackKey::kMethodSize, "member pointer larger than expected");
    using M = typename MemberClass<P>::type;
    static_assert(std::is_base_of_v<M, C>, "the method must belong to the object's class");
    CallbackKey key;
    key.object = static_cast<const void*>(static_cast<M*>(&object));
    key.methodType = typeid(P);
    std::memcpy(key.method.data(), &method, sizeof(P));
    key.sameMethod = &SameMethod<P>;
    return key;
  }

  template <class P>
  struct MemberClass;
  template <class R, class M, class A>
  struct MemberClass<R (M::*)(A)> {
    using type = M;
  };

  template <class T, class C, class P>
  void AddMember(C& object, P method) {
    using M = typename MemberClass<P>::type;
    auto slot = std::make_unique<Slot<T>>();
    slot->key = MemberKey(object, method);
    if constexpr (std::is_base_of_v<airlift::Object, C>) {
      slot->tracked = true;
      slot->life = static_cast<const airlift::Object&>(object).LifetimeToken();
    }
    M* target = &object;
    slot->call = [target, method](const T& data) { (target->*method)(data); };
    Add<T>(std::move(slot));
  }

  template <class T>
  void Add(std::unique_ptr<Slot<T>> slot) {
    List<T>& list = GetList<T>();
    list.Compact();
    // Past the length a running dispatch walks to: first called by the next dispatch.
    list.slots.push_back(std::move(slot));
  }

  template <class T>
  void Remove(const CallbackKey& key) {
    List<T>& list = GetList<T>();
    for (auto& slot : list.slots) {
      if (!slot->removed && slot->Alive() && slot->key == key) {
        slot->removed = true;
        break;
      }
    }
    list.Compact();
  }

  template <class T>
  List<T>* FindList() {
    auto it = _dictionary.find(std::type_index(typeid(T)));
    return it == _dictionary.end() ? nullptr : static_cast<List<T>*>(it->second.get());
  }

  // The list of T, made empty on first use.
  template <class T>
  List<T>& GetList() {
    auto& entry = _dictionary[std::type_index(typeid(T))];
    if (!entry) entry = std::make_unique<List<T>>();
    return static_cast<List<T>&>(*entry);
  }

  std::unordered_map<std::type_index, std::unique_ptr<ListBase>> _dictionary;
  uint64_t _nextToken = 1;
};

}  // namespace Template::Scripts::Signal
