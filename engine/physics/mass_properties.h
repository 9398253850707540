#pragma once

// Mass, centre of mass and inertia of a body from its colliders. Internal to the physics
// library.

#include <vector>

#include <btBulletDynamicsCommon.h>

namespace airlift {

struct ColliderNative;

struct MassProperties {
  btTransform principal = btTransform::getIdentity();  // object frame -> centre-of-mass frame
  btVector3 inertia{0, 0, 0};                          // principal moments, kg m^2
};

// `mass` (kg, > 0) spread over the built colliders `children` by volume; centre of mass and
// inertia tensor summed with the parallel axis theorem in the object's frame. With no
// colliders: a unit cube's inertia at the object's origin.
MassProperties ComputeMassProperties(float mass, const std::vector<const ColliderNative*>& children);

}  // namespace airlift
