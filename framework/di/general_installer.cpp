#include "framework/di/general_installer.h"

#include <algorithm>
#include <array>
#include <typeindex>

#include "engine/core/component.h"
#include "engine/core/scene_object.h"
#include "engine/reflect/type_registry.h"

namespace Template::Scripts::DI {
namespace {

// A target seen through its lifetime, so that a component deleted by an earlier target's
// OnInit is passed over instead of being called.
struct Target {
  IInject* inject = nullptr;
  airlift::Ref<airlift::Object> life;
  bool tracked = false;  // false for an IInject that is no airlift::Object: nothing to fill, always called
  airlift::Object* Object() const { return tracked ? life.Get() : nullptr; }
  bool Alive() const { return !tracked || life; }
};

}  // namespace

void GeneralInstaller::Inject(std::span<IInject* const> to, const InjectionList& injection) const {
  constexpr size_t kOnStack = 4;
  std::array<Target, kOnStack> few;
  std::vector<Target> many;
  if (to.size() > kOnStack) many.resize(to.size());
  const std::span<Target> room = to.size() > kOnStack ? std::span<Target>(many) : std::span<Target>(few);
  size_t count = 0;
  for (IInject* inject : to) {
    if (!inject) continue;
    auto* object = dynamic_cast<airlift::Object*>(inject);
    room[count++] = Target{inject, airlift::Ref<airlift::Object>(object), object != nullptr};
  }
  const std::span<const Target> targets = room.first(count);

  for (const Target& target : targets) {
    if (airlift::Object* object = target.Object()) Fill(*object, injection);
  }
  for (const Target& target : targets) {
    if (target.Alive()) target.inject->OnInit();
  }
  for (const Target& target : targets) {
    if (target.Alive()) target.inject->OnStart();
  }
}

void GeneralInstaller::Fill(airlift::Object& target, const InjectionList& injection) {
  const airlift::TypeInfo* type = airlift::TypeRegistry::Instance().Find(target);
  // Own points first, then each base's. A field marked both In and Get is an In point only.
  for (const airlift::TypeInfo* level = type; level; level = level->Base()) {
    const auto& points = level->OwnInjectionPoints();
    for (const airlift::InjectionPoint& point : points) {
      if (point.kind == airlift::InjectKind::In) {
        FillIn(target, point, injection);
        continue;
      }
      const bool alsoIn = std::any_of(points.begin(), points.end(), [&](const airlift::InjectionPoint& p) {
        return p.kind == airlift::InjectKind::In && p.name == point.name;
      });
      if (!alsoIn) FillGet(target, point);
    }
  }
}

void GeneralInstaller::FillIn(airlift::Object& target, const airlift::InjectionPoint& point,
                              const InjectionList& injection) {
  for (const auto& entry : injection) {
    airlift::Object* candidate = entry.Get();
    if (!candidate) continue;
    // Exactly the declared type: a subclass does not match.
    if (std::type_index(typeid(*candidate)) == point.declaredType) {
      point.assign(target, candidate);
      return;
    }
  }
}

void GeneralInstaller::FillGet(airlift::Object& target, const airlift::InjectionPoint& point) {
  auto* component = dynamic_cast<airlift::Component*>(&target);
  // A destroyed target is passed over; destruction counts from the request on.
  if (!component || component->IsDestroying()) return;
  const airlift::TypeInfo* declared = airlift::TypeRegistry::Instance().Find(point.declaredType);
  airlift::Component* found =
      declared ? airlift::GetComponentByTypeName(component->Owner(), declared->Name()) : nullptr;
  point.assign(target, found);
}

}  // namespace Template::Scripts::DI
