#pragma once

#include <span>
#include <vector>

#include "engine/core/ref.h"
#include "framework/di/i_inject.h"

namespace airlift {
class Object;
struct InjectionPoint;
}  // namespace airlift

namespace Template::Scripts::DI {

// Fills the injection points of components and runs their two-phase start. Stateless.
class GeneralInstaller {
 public:
  // Objects `In` points are filled from; entries read as empty once their object is gone.
  using InjectionList = std::vector<airlift::Ref<airlift::Object>>;

  // For each target of `to` in order, its own points and then its bases' points:
  //  - In: the first live entry of `injection` whose concrete type is exactly the declared type;
  //    none leaves the field as it was.
  //  - Get: the component on the target's own object whose registered type name is that of the
  //    declared type, or empty when there is none; skipped when the target is destroyed.
  // Then OnInit on every target, then OnStart on every target. Nothing is caught: an exception
  // ends the pass at once and reaches the caller.
  // A short list (a component made during play) is walked without allocating.
  void Inject(std::span<IInject* const> to, const InjectionList& injection) const;

 private:
  static void Fill(airlift::Object& target, const InjectionList& injection);
  static void FillIn(airlift::Object& target, const airlift::InjectionPoint& point, const InjectionList& injection);
  static void FillGet(airlift::Object& target, const airlift::InjectionPoint& point);
};

}  // namespace Template::Scripts::DI
