#pragma once

#include <utility>

namespace airlift {

// Where content sits inside a rectangle: text in its label, children in a layout group.
enum class UiAlignment {
  UpperLeft, UpperCenter, UpperRight,
  MiddleLeft, MiddleCenter, MiddleRight,
  LowerLeft, LowerCenter, LowerRight
};

// 0 at the left, 0.5 in the centre, 1 at the right.
inline float HorizontalFactor(UiAlignment a) { return static_cast<float>(static_cast<int>(a) % 3) * 0.5f; }
// 0 at the bottom, 0.5 in the middle, 1 at the top.
inline float VerticalFactor(UiAlignment a) { return static_cast<float>(2 - static_cast<int>(a) / 3) * 0.5f; }

template <class E>
struct EnumNames;
template <>
struct EnumNames<UiAlignment> {
  static constexpr std::pair<UiAlignment, const char*> names[] = {
      {UiAlignment::UpperLeft, "UpperLeft"},     {UiAlignment::UpperCenter, "UpperCenter"},
      {UiAlignment::UpperRight, "UpperRight"},   {UiAlignment::MiddleLeft, "MiddleLeft"},
      {UiAlignment::MiddleCenter, "MiddleCenter"}, {UiAlignment::MiddleRight, "MiddleRight"},
      {UiAlignment::LowerLeft, "LowerLeft"},     {UiAlignment::LowerCenter, "LowerCenter"},
      {UiAlignment::LowerRight, "LowerRight"}};
};

}  // namespace airlift
