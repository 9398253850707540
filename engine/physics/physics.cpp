#include "engine/physics/physics.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/engine.h"
#include "engine/physics/collider.h"
#include "engine/physics/contact_recorder.h"
#include "engine/physics/contact_tracker.h"
#include "engine/physics/integration.h"
#include "engine/physics/joint.h"
#include "engine/physics/native.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"

namespace airlift {

Physics::Physics(Scene& scene)
    : _scene(scene), _world(std::make_unique<World>(_settings)), _contacts(std::make_unique<ContactTracker>()) {
  if (const auto* settings = scene.GetEngine().FindService<PhysicsSettings>()) _settings = *settings;
}

Physics::~Physics() {
  // Components outlive nothing here: the scene destroys its objects before its services, and
  // each unregisters. Whatever is left (objects outside the scene) is detached now.
  while (!_world->joints.Empty()) Unregister(*_world->joints.Items().back());
  while (!_world->colliders.Empty()) Unregister(*_world->colliders.Items().back());
  while (!_world->bodies.Empty()) Unregister(*_world->bodies.Items().back());
}

void Physics::SetSettings(const PhysicsSettings& settings) {
  _settings = settings;
  // Pairs were filtered with the old matrix: re-add everything so they are filtered again.
  btDiscreteDynamicsWorld& w = _world->world;
  for (int i = 0; i < w.getNumCollisionObjects(); ++i) {
    btCollisionObject* o = w.getCollisionObjectArray()[i];
    w.getBroadphase()->getOverlappingPairCache()->cleanProxyFromPairs(o->getBroadphaseHandle(), &_world->dispatcher);
  }
}

void Physics::Sync() {
  CheckBodyChains();
  SyncColliders();
  SyncBodies();
  SyncJoints();
  SortBodiesByDepth();
  // Every reported change has been looked at; moves from here on (the step's own pose writes
  // included) are for the next sync.
  _bodyMoves.Clear();
  _colliderMoves.Clear();
}

void Physics::Simulate(float dt) {
  if (!(dt > 0.0f)) return;
  Sync();
  IntegrateBodies(_world->bodies.Items(), _settings.gravity, dt);
  DriveJoints(dt);
  _world->world.getSolverInfo().m_numIterations = _settings.solverIterations;
  _world->stepLength = dt;
  // maxSubSteps 0: exactly one internal step of dt.
  _world->world.stepSimulation(dt, 0, dt);
  _world->time += dt;
  FinishKinematicSteps(_world->bodies.Items());
  RecordContacts(*_world, *_contacts);
  _world->world.DropPredictedContacts();
  WritePoses();
  RetireFallenBodies();
  CheckJointBreaks();
  // Keep the broad phase current for queries made before the next step.
  _world->world.updateAabbs();
  ++_stepCount;
  _simulatedThisFixedStep = true;
}

float Physics::FallOutHeight() {
  if (!_fallOutDirty) return _fallOutHeight;
  float lowest = std::numeric_limits<float>::infinity();
  for (const Collider* c : _world->colliders.Items()) {
    const ColliderNative& n = *c->_native;
    if (!n.object || !n.inWorld || n.built.trigger) continue;
    btVector3 lo, hi;
    n.object->getCollisionShape()->getAabb(n.object->getWorldTransform(), lo, hi);
    lowest = std::min(lowest, static_cast<float>(lo.y()));
  }
  _fallOutHeight = std::isfinite(lowest) ? lowest - kFallOutDepth : -std::numeric_limits<float>::infinity();
  _fallOutDirty = false;
  return _fallOutHeight;
}

void Physics::RetireFallenBodies() {
  const float floor = FallOutHeight();
  for (RigidBody* b : _world->bodies.Items()) {
    BodyNative& n = *b->_native;
    if (!n.inWorld || b->isKinematic || n.fellOut || !n.body->isActive()) continue;
    if (!(n.body->getWorldTransform().getOrigin().y() < floor)) continue;
    n.body->setLinearVelocity(btVector3(0, 0, 0));
    n.body->setAngularVelocity(btVector3(0, 0, 0));
    // Kept by Bullet through activate(): only a move by code (SyncBodies) brings it back.
    n.body->forceActivationState(DISABLE_SIMULATION);
    n.fellOut = true;
  }
}

void Physics::FinishFixedStep() {
  for (RigidBody* b : _world->bodies.Items()) {
    b->_native->force = glm::vec3(0.0f);
    b->_native->torque = glm::vec3(0.0f);
  }
  const bool stepped = _simulatedThisFixedStep;
  _simulatedThisFixedStep = false;
  SendJointBreaks();
  _contacts->Dispatch(stepped);
}

}  // namespace airlift
