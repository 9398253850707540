#pragma once

#include "engine/core/behaviour.h"

namespace airlift {
template <class C>
class TypeBuilder;
}

// Does nothing; kept so that scenes which name it still load.
class TweenPopOnStart final : public airlift::Behaviour {
 public:
  static void Describe(airlift::TypeBuilder<TweenPopOnStart>& t);
};
