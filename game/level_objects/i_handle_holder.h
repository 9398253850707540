#pragma once

// What a demolishable object asks of the hook on it: whether the hook holds the handle, or is
// still releasing it. The rope gameplay's Hook implements it.
class IHandleHolder {
 public:
  virtual ~IHandleHolder() = default;
  virtual bool WasAttached() const = 0;
};
