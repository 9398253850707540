/*
 * Keeps a body's motion in one of two places and hides which from callers: the members here while
 * there is no Bullet body, the Bullet body in _native once there is one. OnEnable registers with
 * the scene's Physics, OnDisable and the destructor take the body out, and pose queries fall back
 * to the Transform until it is in the world. Impulses and velocity changes go straight into the
 * velocity, while forces and torques are summed in _native. Non-finite input is refused before
 * anything changes. The codec at the top turns constraint locks into names and back.
 */
#include "engine/physics/rigid_body.h"

#include <bit>
#include <string>

#include "engine/core/engine.h"
#include "engine/core/finite_guard.h"
#include "engine/core/scene.h"
#include "engine/core/transform.h"
#include "engine/physics/native.h"
#include "engine/physics/physics.h"
#include "engine/reflect/type_registry.h"

namespace airlift {

// Locks are written as a name or a list of names, whose bits add up; a number is taken as
// the bits themselves.
template <>
struct FieldCodec<RigidBodyConstraints> {
  static constexpr std::pair<RigidBodyConstraints, const char*> names[] = {
      {RigidBodyConstraints::None, "None"},
      {RigidBodyConstraints::FreezePositionX, "FreezePositionX"},
      {RigidBodyConstraints::FreezePositionY, "FreezePositionY"},
      {RigidBodyConstraints::FreezePositionZ, "FreezePositionZ"},
      {RigidBodyConstraints::FreezeRotationX, "FreezeRotationX"},
      {RigidBodyConstraints::FreezeRotationY, "FreezeRotationY"},
      {RigidBodyConstraints::FreezeRotationZ, "FreezeRotationZ"},
      {RigidBodyConstraints::FreezePosition, "FreezePosition"},
      {RigidBodyConstraints::FreezeRotation, "FreezeRotation"},
      {RigidBodyConstraints::FreezeAll, "FreezeAll"}};
  static constexpr uint32_t kAll = static_cast<uint32_t>(RigidBodyConstraints::FreezeAll);

  // Adds the bits of one name or number to `bits` without clearing what is there, so a list
  // accumulates and a repeated name changes nothing.
  static bool ReadName(const nlohmann::json& v, uint32_t& bits, FieldReader& r) {
    if (v.is_string()) {
      for (const auto& [value, name] : names) {
        if (v.get<std::string>() == name) {
          bits |= static_cast<uint32_t>(value);
          return true;
        }
      }
      std::string known;
      for (const auto& [value, name] : names) known += std::string(known.empty() ? "" : ", ") + name;
      r.Error("unknown value '" + v.get<std::string>() + "' (expected one of " + known + ")");
      return false;
    }
    // Only bits 1 to 6 are locks, so kAll is 126: 6 passes as the X and Y positions, while 3 is
    // refused for its bit 0. A negative number is not unsigned in the parsed JSON and falls
    // through to the error.
    if (v.is_number_unsigned() && (v.get<uint64_t>() & ~uint64_t{kAll}) == 0) {
      bits |= static_cast<uint32_t>(v.get<uint64_t>());
      return true;
    }
    r.Error("expected a name such as \"FreezeRotation\", a list of names or bits within " + std::to_string(kAll) +
            ", found " + v.dump());
    return false;
  }
  static bool Read(const nlohmann::json& v, RigidBodyConstraints& out, FieldReader& r) {
    uint32_t bits = 0;
    bool ok = true;
    if (v.is_array()) {
      for (size_t i = 0; i < v.size(); ++i) {
        FieldPath at(r, std::to_string(i));
        // ReadName stands before `&& ok` so that it still runs after a failure and each bad entry
        // is reported under its own index.
        ok = ReadName(v[i], bits, r) && ok;
      }
    } else {
      ok = ReadName(v, bits, r);
    }
    // A failed read leaves `out` as it was, even if other names in the list were good. An empty
    // list succeeds with no bits, which is None.
    if (ok) out = static_cast<RigidBodyConstraints>(bits);
    return ok;
  }
  // The fewest names: one when a name covers the locks exactly, else a list with each full
  // group (FreezePosition, FreezeRotation) by its name and the other locks by axis.
  static bool Write(const RigidBodyConstraints& value, nlohmann::json& out, FieldWriter& w) {
    const uint32_t bits = static_cast<uint32_t>(value);
    if ((bits & ~kAll) != 0) {
      w.Error("bits outside FreezeAll: " + std::to_string(bits));
      return false;
    }
    for (const auto& [known, name] : names) {
      if (known == value) {
        out = name;
        return true;
      }
    }
    out = nlohmann::json::array();
    using enum RigidBodyConstraints;
    for (const RigidBodyConstraints group : {FreezePosition, FreezeRotation}) {
      for (const auto& [known, name] : names) {
        // Has is true of None for any set, so the single-bit test is what keeps None out of the
        // list; it also keeps the group names from counting as axes.
        const bool axis = std::has_single_bit(static_cast<uint32_t>(known)) && Has(group, known);
        // A full group adds its own name only, a partial one its axes. For 30 (2 + 4 + 8 + 16) the
        // first pass adds FreezePosition and the second FreezeRotationX, which Read joins again as
        // 14 | 16 = 30.
        if (Has(value, group) ? known == group : axis && Has(value, known)) out.push_back(name);
      }
    }
    return true;
  }
  static void Copy(RigidBodyConstraints& dst, const RigidBodyConstraints& src, const RefRemap&) { dst = src; }
};

namespace {
const TypeRegistration<RigidBody> registration("RigidBody");
}  // namespace

// The strings are the keys the fields go by in data, so renaming one breaks data that uses it.
// `constraints` relies on the FieldCodec specialization above, which must be declared before its
// first use.
void RigidBody::Describe(TypeBuilder<RigidBody>& t) {
  t.Base<Component>()
      .Field("mass", &RigidBody::mass)
      .Field("drag", &RigidBody::drag)
      .Field("angularDrag", &RigidBody::angularDrag)
      .Field("useGravity", &RigidBody::useGravity)
      .Field("isKinematic", &RigidBody::isKinematic)
      .Field("constraints", &RigidBody::constraints);
}

// _native exists for the whole life of the component, so the methods test _native->body and never
// _native itself.
RigidBody::RigidBody() : _native(std::make_unique<BodyNative>()) {}

// Covers a body destroyed while still registered. Members are destroyed after this runs, so
// Unregister still finds _native intact.
RigidBody::~RigidBody() {
  if (_physics) _physics->Unregister(*this);
}

void RigidBody::OnEnable() {
  if (Scene* scene = GetScene()) scene->Service<Physics>().Register(*this);
}

void RigidBody::OnDisable() {
  if (_physics) _physics->Unregister(*this);
}

glm::vec3 RigidBody::Velocity() const { return _native->body ? ToGlm(_native->body->getLinearVelocity()) : _velocity; }

void RigidBody::SetVelocity(const glm::vec3& v) {
  if (!IsFinite(v)) return RefuseNonFinite(*this, "RigidBody.SetVelocity", v);
  if (!_native->body) {
    _velocity = v;
    return;
  }
  _native->body->setLinearVelocity(ToBt(v));
  // Bullet does not wake a sleeping body when its velocity is set, so a real velocity has to do
  // it. Zero leaves a sleeper asleep.
  if (v != glm::vec3(0.0f)) _native->body->activate(true);
}

glm::vec3 RigidBody::AngularVelocity() const {
  return _native->body ? ToGlm(_native->body->getAngularVelocity()) : _angularVelocity;
}

void RigidBody::SetAngularVelocity(const glm::vec3& w) {
  if (!IsFinite(w)) return RefuseNonFinite(*this, "RigidBody.SetAngularVelocity", w);
  if (!_native->body) {
    _angularVelocity = w;
    return;
  }
  _native->body->setAngularVelocity(ToBt(w));
  if (w != glm::vec3(0.0f)) _native->body->activate(true);
}

// Zero stands for infinite mass: impulses scaled by it change nothing. A mass of zero or less
// takes the same path, which avoids the division.
float RigidBody::InverseMass() const {
  if (isKinematic) return 0.0f;
  return mass > 0.0f ? 1.0f / mass : 0.0f;
}

glm::mat3 RigidBody::WorldInverseInertia() const {
  if (isKinematic || !_native->body || !_native->inWorld) return glm::mat3(0.0f);
  const btMatrix3x3& m = _native->body->getInvInertiaTensorWorld();
  glm::mat3 out;
  for (int r = 0; r < 3; ++r) {
    // Bullet indexes by row first and glm by column first, hence the swapped indices.
    for (int c = 0; c < 3; ++c) out[c][r] = m[r][c];
  }
  return out;
}

glm::vec3 RigidBody::InertiaTensor() const {
  if (!_native->body || !_native->inWorld || isKinematic) return glm::vec3(0.0f);
  const btVector3 inv = _native->body->getInvInertiaDiagLocal();
  // Bullet stores the inverse moments; a zero one, an axis that cannot be turned, is reported as 0
  // rather than divided by.
  return {inv.x() > 0 ? 1.0f / inv.x() : 0.0f, inv.y() > 0 ? 1.0f / inv.y() : 0.0f, inv.z() > 0 ? 1.0f / inv.z() : 0.0f};
}

void RigidBody::AddForce(const glm::vec3& force, ForceMode mode) {
  if (!IsFinite(force)) return RefuseNonFinite(*this, "RigidBody.AddForce", force);
  if (isKinematic) return;
  switch (mode) {
    case ForceMode::Force: _native->force += force; break;
    // Multiplied by the mass here because PendingAcceleration divides the sum by it: at 2 kg, 3
    // m/s^2 is stored as 6 N and comes out as 3 again. An Impulse of 6 N s on the same body adds 3
    // m/s at once.
    case ForceMode::Acceleration: _native->force += force * mass; break;
    case ForceMode::Impulse: SetVelocity(Velocity() + force * InverseMass()); break;
    case ForceMode::VelocityChange: SetVelocity(Velocity() + force); break;
  }
  // Adding to the sum does not touch Bullet, so a sleeping body must be woken for the force to
  // move it.
  if (_native->body) _native->body->activate(true);
}

void RigidBody::AddTorque(const glm::vec3& torque, ForceMode mode) {
  if (!IsFinite(torque)) return RefuseNonFinite(*this, "RigidBody.AddTorque", torque);
  if (isKinematic) return;
  // Zero while the body is outside a world. A zero matrix has no inverse, so the identity takes
  // its place below, and an Impulse then leaves the angular velocity unchanged.
  const glm::mat3 invInertia = WorldInverseInertia();
  // The inertia tensor in world axes, to turn an angular acceleration into a torque.
  const glm::mat3 inertia = invInertia == glm::mat3(0.0f) ? glm::mat3(1.0f) : glm::inverse(invInertia);
  switch (mode) {
    case ForceMode::Force: _native->torque += torque; break;
    case ForceMode::Acceleration: _native->torque += inertia * torque; break;
    case ForceMode::Impulse: SetAngularVelocity(AngularVelocity() + invInertia * torque); break;
    case ForceMode::VelocityChange: SetAngularVelocity(AngularVelocity() + torque); break;
  }
  if (_native->body) _native->body->activate(true);
}

void RigidBody::AddForceAtPosition(const glm::vec3& force, const glm::vec3& worldPoint, ForceMode mode) {
  // Both or neither: a force without its torque would be a different push.
  if (!IsFinite(worldPoint)) return RefuseNonFinite(*this, "RigidBody.AddForceAtPosition", worldPoint);
  if (!IsFinite(force)) return RefuseNonFinite(*this, "RigidBody.AddForceAtPosition", force);
  AddForce(force, mode);
  // The lever arm runs from the centre of mass, not the object's origin: 10 N along +y applied 1 m
  // out along +x gives a torque of 10 N m about +z.
  AddTorque(glm::cross(worldPoint - WorldCenterOfMass(), force), mode);
}

// Checks both vectors before applying either, so a refusal leaves the velocity whole. Unlike
// AddForce it does nothing without a Bullet body, and a zero impulse does not wake a sleeper.
void RigidBody::ApplyImpulse(const glm::vec3& linear, const glm::vec3& angular) {
  if (!IsFinite(linear)) return RefuseNonFinite(*this, "RigidBody.ApplyImpulse", linear);
  if (!IsFinite(angular)) return RefuseNonFinite(*this, "RigidBody.ApplyImpulse", angular);
  if (isKinematic || !_native->body) return;
  btRigidBody& rb = *_native->body;
  // The mass and inertia InverseMass and WorldInverseInertia report, which callers solved
  // with: until the next sync builds the body, Bullet's are a placeholder's.
  rb.setLinearVelocity(rb.getLinearVelocity() + ToBt(linear * InverseMass()));
  rb.setAngularVelocity(rb.getAngularVelocity() + ToBt(WorldInverseInertia() * angular));
  if (linear != glm::vec3(0.0f) || angular != glm::vec3(0.0f)) rb.activate(true);
}

// With gravity at -10 m/s^2 along y and 6 N upwards stored on a 2 kg body, the result is -10 + 6 /
// 2 = -7. A body that is not registered has no gravity to report.
glm::vec3 RigidBody::PendingAcceleration() const {
  if (isKinematic) return glm::vec3(0.0f);
  const glm::vec3 g = (useGravity && _physics) ? _physics->Gravity() : glm::vec3(0.0f);
  return g + _native->force * InverseMass();
}

// Bullet puts a body's origin at its centre of mass, so the world transform gives it directly.
// Outside a world the object's own position stands in.
glm::vec3 RigidBody::WorldCenterOfMass() const {
  if (!_native->body || !_native->inWorld) return GetTransform().Position();
  return ToGlm(_native->body->getWorldTransform().getOrigin());
}

glm::vec3 RigidBody::Position() const {
  if (!_native->body || !_native->inWorld) return GetTransform().Position();
  // The Bullet pose is the object's pose times `principal`, so the inverse leads back to the
  // object. With a centre of mass 1 m above the object's origin and no rotation, a Bullet origin
  // at y = 3 gives y = 2.
  return ToGlm((_native->body->getWorldTransform() * _native->principal.inverse()).getOrigin());
}

glm::quat RigidBody::Rotation() const {
  if (!_native->body || !_native->inWorld) return GetTransform().Rotation();
  return ToGlm((_native->body->getWorldTransform() * _native->principal.inverse()).getRotation());
}

// The Transform is written first because GlideToTransform takes its target from there. Calling
// MoveRotation as well sets the target again from the whole pose, so the two make one glide.
void RigidBody::MovePosition(const glm::vec3& position) {
  if (!IsFinite(position)) return RefuseNonFinite(*this, "RigidBody.MovePosition", position);
  GetTransform().SetPosition(position);
  GlideToTransform();
}

void RigidBody::MoveRotation(const glm::quat& rotation) {
  if (!IsFinite(rotation)) return RefuseNonFinite(*this, "RigidBody.MoveRotation", rotation);
  GetTransform().SetRotation(rotation);
  GlideToTransform();
}

// Returning early leaves the seen pose alone, so the written Transform still counts as a teleport
// at the next sync. That is the path for dynamic bodies.
void RigidBody::GlideToTransform() {
  BodyNative& n = *_native;
  // A body not yet built as kinematic starts where its Transform is, which is a teleport.
  if (!isKinematic || !n.body || !n.inWorld || n.dirty || !n.builtKinematic || !GetEngine()) return;
  const Transform& t = GetTransform();
  n.seenPosition = t.Position();
  n.seenRotation = t.Rotation();
  n.seenValid = true;  // so that the next sync does not take the write for a teleport
  // Same composition that Position and Rotation undo: object pose times `principal` gives the pose
  // of the centre of mass that Bullet works with.
  n.kinematicTarget = ToBt(n.seenPosition, n.seenRotation) * n.principal;
  n.kinematicRemaining = GetEngine()->GetTime().FixedDeltaTime();
}

bool RigidBody::IsGliding() const { return isKinematic && _native->kinematicRemaining > 0.0f; }

bool RigidBody::IsSleeping() const { return _native->body && _native->inWorld && !_native->body->isActive(); }

// The velocities are cleared first so that a later wake-up starts from rest instead of resuming
// the old motion.
void RigidBody::Sleep() {
  if (!_native->body || isKinematic) return;
  _native->body->setLinearVelocity(btVector3(0, 0, 0));
  _native->body->setAngularVelocity(btVector3(0, 0, 0));
  _native->body->setActivationState(ISLAND_SLEEPING);
}

void RigidBody::WakeUp() {
  // Passing true forces the wake-up, since Bullet otherwise ignores the call for static and
  // kinematic objects.
  if (_native->body) _native->body->activate(true);
}

}  // namespace airlift
