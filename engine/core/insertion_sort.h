#pragma once

#include <utility>

namespace airlift {

// Stable sort that never allocates (std::stable_sort takes a temporary buffer on every call)
// and is linear when the range is already sorted: the per-frame lists it serves (drawables,
// canvases, bodies by depth) are short and rarely change order.
template <class It, class Less>
void InsertionSort(It first, It last, Less less) {
  if (first == last) return;
  for (It i = first + 1; i != last; ++i) {
    auto value = std::move(*i);
    It k = i;
    while (k != first && less(value, *(k - 1))) {
      *k = std::move(*(k - 1));
      --k;
    }
    *k = std::move(value);
  }
}

}  // namespace airlift
