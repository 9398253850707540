#pragma once

// Generation-checked handles to the components a physics world has registered. Internal to
// the physics library: Bullet's objects, the natives and the world's lists hold these, never
// the components' addresses, so a component born where a removed one lived is never taken
// for it.

#include <cstdint>
#include <vector>

namespace airlift {

template <class T>
struct PhysicsHandle {
  uint32_t index = 0;
  uint32_t generation = 0;  // 0: no target
  explicit operator bool() const { return generation != 0; }
  bool operator==(const PhysicsHandle&) const = default;
};

// Slots of registered components; a removed slot's generation moves on, so its old handles
// read as empty. Also keeps the live entries in the order they were added, which is the
// world's order.
template <class T>
class HandleTable {
 public:
  PhysicsHandle<T> Add(T& item) {
    uint32_t index;
    if (!_free.empty()) {
      index = _free.back();
      _free.pop_back();
    } else {
      index = static_cast<uint32_t>(_slots.size());
      _slots.push_back({});
    }
    Slot& s = _slots[index];
    s.item = &item;
    s.order = static_cast<uint32_t>(_order.size());
    _order.push_back(&item);
    _orderSlots.push_back(index);
    return {index, s.generation};
  }

  void Remove(PhysicsHandle<T> h) {
    if (!Get(h)) return;
    Slot& s = _slots[h.index];
    // Keep the order of the others: the world's order is what makes runs repeat.
    _order.erase(_order.begin() + s.order);
    _orderSlots.erase(_orderSlots.begin() + s.order);
    for (size_t i = s.order; i < _order.size(); ++i) _slots[_orderSlots[i]].order = static_cast<uint32_t>(i);
    s.item = nullptr;
    if (++s.generation == 0) s.generation = 1;
    _free.push_back(h.index);
  }

  T* Get(PhysicsHandle<T> h) const {
    if (!h || h.index >= _slots.size()) return nullptr;
    const Slot& s = _slots[h.index];
    return s.generation == h.generation ? s.item : nullptr;
  }

  // The live entry in slot `index`, whatever its generation; null when the slot is free.
  T* AtSlot(uint32_t index) const { return index < _slots.size() ? _slots[index].item : nullptr; }

  // Live entries, first added first.
  const std::vector<T*>& Items() const { return _order; }
  bool Empty() const { return _order.empty(); }

 private:
  struct Slot {
    T* item = nullptr;
    uint32_t generation = 1;
    uint32_t order = 0;  // index in _order
  };
  std::vector<Slot> _slots;
  std::vector<T*> _order;
  std::vector<uint32_t> _orderSlots;  // slot of each entry of _order
  std::vector<uint32_t> _free;
};

}  // namespace airlift
