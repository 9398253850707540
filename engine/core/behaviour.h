#pragma once

#include <cstdint>

#include "engine/core/component.h"
#include "engine/core/routine.h"

namespace airlift {

class Collider;
struct Collision;

// A component with its own frame logic. The frame loop (engine.h) calls these in its fixed
// order; an exception escaping one of them is logged with the object's name and the frame
// goes on.
class Behaviour : public Component {
 public:
  // Runs the routine's first step at once. The routine belongs to this behaviour: it stops
  // when the behaviour is destroyed or its object deactivated. Starting one on an inactive
  // object logs an error and returns an empty handle.
  RoutineHandle StartRoutine(Routine routine);
  void StopRoutine(RoutineHandle handle);
  void StopAllRoutines();

  bool HasStarted() const { return _started; }

  virtual void Start() {}
  virtual void FixedUpdate() {}
  virtual void Update() {}
  virtual void LateUpdate() {}
  virtual void OnGui() {}
  virtual void OnCollisionEnter(const Collision&) {}
  virtual void OnCollisionStay(const Collision&) {}
  virtual void OnCollisionExit(const Collision&) {}
  virtual void OnTriggerEnter(Collider&) {}
  virtual void OnTriggerStay(Collider&) {}
  virtual void OnTriggerExit(Collider&) {}

 protected:
  Behaviour() = default;

 private:
  friend class Engine;
  bool _started = false;
};

}  // namespace airlift
