#pragma once

#include "engine/core/component.h"

namespace airlift {

template <class C>
class TypeBuilder;

// Draws the rope on its object as a smooth tube. For now only its switch exists: the
// renderer's rope drawable comes with the renderer.
class RopeRenderer final : public Component {
 public:
  static void Describe(TypeBuilder<RopeRenderer>& t);
};

}  // namespace airlift
