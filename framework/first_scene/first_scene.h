#pragma once

#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "framework/di/i_inject.h"
#include "framework/levels/scene_progression.h"

namespace airlift {
template <class C>
class TypeBuilder;
}

namespace Template::Scripts::FirstScene {

// Scene 0's only job: set the frame rate and hand over to the right level.
class FirstScene final : public airlift::Behaviour, public DI::IInject {
 public:
  static constexpr int TargetFrameRate = 60;

  void OnInit() override;
  void OnStart() override {}
  // Waits one frame, so that the bootstrap has filled `_progression` whichever of the two
  // starts first, then loads the level.
  void Start() override;

  static void Describe(airlift::TypeBuilder<FirstScene>& t);

  airlift::Ref<Levels::SceneProgression> _progression;

 private:
  airlift::Routine LoadLevelNextFrame();
};

}  // namespace Template::Scripts::FirstScene
