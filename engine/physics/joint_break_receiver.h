#pragma once

namespace airlift {

// A behaviour that wants to hear when a joint on its own object breaks also derives from this.
// OnJointBreak comes at the end of the fixed step in which the joint broke, while the joint
// component still exists (IsBroken() is true, CurrentForce() and CurrentTorque() hold the load
// that broke it); the component is destroyed right after.
class JointBreakReceiver {
 public:
  // `breakForce`: magnitude of the force (N) the joint applied in the step it broke.
  virtual void OnJointBreak(float breakForce) = 0;

 protected:
  ~JointBreakReceiver() = default;
};

}  // namespace airlift
