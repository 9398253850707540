#pragma once

#include "engine/core/component.h"

namespace airlift {

template <class C>
class TypeBuilder;

// Changes the length of the rope on its object at its start, as a winch there would (see
// RopeActor::Reel): new length appears as slack beside the start, a shortening pulls
// over the next step, the spacing stays near the blueprint's and the attachments stay
// on their groups. The rope's rest length afterwards is exactly the length asked for.
class RopeCursor final : public Component {
 public:
  // m; lengths below a hundredth of the spacing are raised to it.
  void ChangeLength(float length);

  static void Describe(TypeBuilder<RopeCursor>& t);
};

}  // namespace airlift
