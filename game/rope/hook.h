#pragma once

#include "engine/core/behaviour.h"
#include "game/level_objects/i_handle_holder.h"

namespace airlift {
class FixedJoint;
class RigidBody;
template <class C>
class TypeBuilder;
}  // namespace airlift

// A level object that can hold the thrown handle with a fixed joint while the
// rope is reeled in, dragging its object along. Its object carries a trigger
// collider the handle enters. The joint goes on the object of the hook's body
// (its own or the nearest above it), since a joint ties the body on its own
// object.
class Hook final : public airlift::Behaviour, public IHandleHolder {
 public:
  // True while the hook holds the handle and during the release after it.
  bool _wasAttached = false;

  bool WasAttached() const override { return _wasAttached; }
  // Sets the flag; true adds the fixed joint (once), false removes it.
  void Attach(bool value);
  // Removes the joint; the flag stays.
  void DestroyJoint();
  // The hook's joint, or null.
  airlift::FixedJoint* Joint() const;
  // The body the hook drags: on its own object or the nearest above it.
  airlift::RigidBody* Body() const;

  static void Describe(airlift::TypeBuilder<Hook>& t);

 private:
  airlift::SceneObject* JointObject() const;
};
