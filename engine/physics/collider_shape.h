#pragma once

// Bullet shapes built from a collider's key. Internal to the physics library.

#include <memory>

#include <btBulletCollisionCommon.h>

#include "engine/physics/native.h"

namespace airlift {

std::unique_ptr<btCollisionShape> MakeShape(const ColliderKey& key);
// m^3, of the shape without its margin.
float ShapeVolume(const ColliderKey& key);

}  // namespace airlift
