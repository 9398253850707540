#pragma once

#include <memory>

namespace airlift {

// Base of everything a Ref can point at. Each object owns a lifetime block; Refs hold a
// weak pointer to it, so they read as empty once the object is gone.
class Object {
 public:
  Object() : _life(std::make_shared<Lifetime>()) {}
  virtual ~Object() = default;
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  struct Lifetime {};
  std::weak_ptr<const Lifetime> LifetimeToken() const { return _life; }

 private:
  std::shared_ptr<Lifetime> _life;
};

}  // namespace airlift
