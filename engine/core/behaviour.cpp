/*
 * Forwards a behaviour's routine calls to its scene's routines, and refuses a start unless the
 * object is active in a running scene.
 */
#include "engine/core/behaviour.h"

#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/core/scene_object.h"

namespace airlift {

RoutineHandle Behaviour::StartRoutine(Routine routine) {
  Scene* scene = GetScene();
  // Enabled() is not tested here, so a disabled component on an active object can still start one.
  if (!scene || IsDestroying() || !Owner().ActiveInHierarchy() || !scene->IsRunning()) {
    Log::Error(Name() + ": a routine cannot start while the object is inactive");
    return {};
  }
  return scene->Routines().Start(*this, std::move(routine));
}

void Behaviour::StopRoutine(RoutineHandle handle) {
  if (Scene* scene = GetScene()) scene->Routines().Stop(handle);
}

void Behaviour::StopAllRoutines() {
  if (Scene* scene = GetScene()) scene->Routines().StopAll(*this);
}

}  // namespace airlift
