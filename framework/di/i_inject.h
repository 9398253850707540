#pragma once

namespace Template::Scripts::DI {

// Implemented, next to airlift::Behaviour, by every scene component the bootstrap wires. The
// injector fills the component's injection points first, then calls OnInit on every target of
// the pass, then OnStart on every one.
class IInject {
 public:
  virtual ~IInject() = default;

  // First phase: subscribe to signals, read editor values, find scene objects.
  virtual void OnInit() = 0;
  // Second phase: every target of the same pass has had its OnInit.
  virtual void OnStart() = 0;
};

}  // namespace Template::Scripts::DI
