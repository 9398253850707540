/*
 * Splits a body's mass over its colliders by volume and reduces the result to a centre of mass,
 * three principal moments and the rotation of their axes. The passes depend on their order: shares
 * need the total volume, and the inertia pass measures offsets from the finished centre of mass.
 * Bullet's bodies take only a diagonal inertia, hence the final reduction.
 */
#include "engine/physics/mass_properties.h"

#include <algorithm>
#include <cmath>

#include <glm/glm.hpp>

#include "engine/physics/collider_shape.h"
#include "engine/physics/native.h"

namespace airlift {

MassProperties ComputeMassProperties(float mass, const std::vector<const ColliderNative*>& children) {
  float totalVolume = 0.0f;
  for (const ColliderNative* c : children) totalVolume += ShapeVolume(c->built);
  glm::vec3 com(0.0f);
  // Each child's part of the mass, worked out where it is needed instead of kept in a list:
  // a body is rebuilt during play (made kinematic, given a collider) and must not allocate.
  const auto share = [&](size_t i) {
    // With mass 10 and volumes 1 and 4 the shares are 2 and 8; if no shape has volume, the mass is
    // split equally.
    return totalVolume > 0.0f ? mass * ShapeVolume(children[i]->built) / totalVolume
                              : mass / static_cast<float>(children.size());
  };
  for (size_t i = 0; i < children.size(); ++i) com += share(i) * children[i]->built.position;
  if (!children.empty()) com /= mass;
  glm::mat3 inertia(0.0f);
  for (size_t i = 0; i < children.size(); ++i) {
    const ColliderNative& cn = *children[i];
    btVector3 local;
    const float part = share(i);
    cn.shape->calculateLocalInertia(part, local);
    const glm::mat3 r = glm::mat3_cast(cn.built.rotation);
    // Turns the moments from the shape's own axes into the object's frame (R I R^T), so that
    // tensors of differently rotated children can be added.
    const glm::mat3 own = r * glm::mat3(glm::vec3(local.x(), 0, 0), glm::vec3(0, local.y(), 0), glm::vec3(0, 0, local.z())) *
                          glm::transpose(r);
    const glm::vec3 d = cn.built.position - com;
    inertia += own + part * (glm::dot(d, d) * glm::mat3(1.0f) - glm::outerProduct(d, d));
  }
  btVector3 diagonal(mass / 6.0f, mass / 6.0f, mass / 6.0f);  // a unit cube, for a body without colliders
  btMatrix3x3 axes = btMatrix3x3::getIdentity();
  if (!children.empty()) {
    const float offDiagonal = std::abs(inertia[0][1]) + std::abs(inertia[0][2]) + std::abs(inertia[1][2]);
    const float trace = inertia[0][0] + inertia[1][1] + inertia[2][2];
    // Relative to the trace, so the test works alike for light and heavy bodies; a nearly diagonal
    // tensor keeps the object's axes.
    if (offDiagonal > 1e-6f * trace) {
      // Bullet takes rows while glm indexes columns first, hence the swapped indices.
      btMatrix3x3 tensor(inertia[0][0], inertia[1][0], inertia[2][0], inertia[0][1], inertia[1][1], inertia[2][1],
                         inertia[0][2], inertia[1][2], inertia[2][2]);
      tensor.diagonalize(axes, btScalar(1e-5), 20);
      diagonal = btVector3(tensor[0][0], tensor[1][1], tensor[2][2]);
    } else {
      diagonal = btVector3(inertia[0][0], inertia[1][1], inertia[2][2]);
    }
  }
  MassProperties out;
  out.principal = btTransform(axes, ToBt(com));
  out.inertia = diagonal;
  return out;
}

}  // namespace airlift
