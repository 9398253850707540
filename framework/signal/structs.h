#pragma once

#include <cstdint>

#include "engine/core/ref.h"

// Game classes the signals carry; defined by the game, which the framework never includes.
class Attachable;
class Helicopter;

namespace Template::Scripts::Signal {

// The game's signal types. Plain values with public fields; a subscriber receives a copy.
class Structs {
 public:
  Structs() = delete;

  // The player pressed Play; shooting begins.
  struct OnPlayLevel {};

  // A level scene has started.
  struct OnLevelLoadSignal {
    int32_t CurrentLevel = 0;  // active scene index
    int32_t Money = 0;         // money in the preference store
  };

  // A rope particle touched an attachable that is not attached yet.
  struct OnAttachObject {
    airlift::Ref<::Attachable> attachedObject;
  };

  struct OnFinishedTutorial {};
  struct OnFinishedTutorial_2 {};
  struct OnFinishedTutorial_3 {};

  // The level is over.
  struct OnFinishGame {
    airlift::Ref<::Helicopter> heli;  // the helicopter the handle touched; may be empty
    bool Finished = false;            // won
    int32_t stars = 0;
  };
};

}  // namespace Template::Scripts::Signal
