#pragma once

namespace Template::Scripts::Utils {

// An object kept for reuse by Pool or PoolWithSO, told when it goes in and comes out.
class IPoolObject {
 public:
  virtual ~IPoolObject() = default;
  // Going into a pool: typically hides or deactivates itself.
  virtual void OnEnterPool() = 0;
  // Taken out of a pool for reuse.
  virtual void OnExitPool() = 0;
};

}  // namespace Template::Scripts::Utils
