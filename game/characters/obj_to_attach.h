#pragma once

#include "game/characters/attachable.h"

namespace airlift {
template <class C>
class TypeBuilder;
}

// A plain attachable: released to gravity once the explosion delay after the end of the level
// has passed, unless it is attached.
class ObjToAttach final : public Attachable {
 public:
  void OnFinish(Template::Scripts::Signal::Structs::OnFinishGame obj) override;

  static void Describe(airlift::TypeBuilder<ObjToAttach>& t);
};
