/*
 * Waits out the explosion delay after the level ends, then hands the body over to the physics
 * simulation.
 */
#include "game/characters/obj_to_attach.h"

#include "engine/physics/rigid_body.h"
#include "engine/reflect/type_registry.h"
#include "game/feedback/utils.h"

static const airlift::TypeRegistration<ObjToAttach> registration("ObjToAttach");

void ObjToAttach::Describe(airlift::TypeBuilder<ObjToAttach>& t) { t.Base<Attachable>(); }

void ObjToAttach::OnFinish(Template::Scripts::Signal::Structs::OnFinishGame) {
  airlift::Ref<ObjToAttach> self(this);
  StartRoutine(Utils::WaitForSeconds(Tuning::TimeToWaitBeforeExplosion(_gameController), [self] {
    // Tested after the wait, so an object attached during the delay keeps its state.
    if (!self || self->IsAttached() || !self->_rigidbody) return;
    self->_rigidbody->useGravity = true;
    self->_rigidbody->isKinematic = false;
  }));
}
