// Registrations of the core's own types, which cannot register themselves: the core
// library sits below the registry.
#include "engine/core/behaviour.h"
#include "engine/core/transform.h"
#include "engine/reflect/type_registry.h"

namespace airlift {
namespace {

const TypeRegistration<Component> componentRegistration("Component");
const TypeRegistration<Transform> transformRegistration("Transform");
const TypeRegistration<Behaviour> behaviourRegistration("Behaviour");

}  // namespace
}  // namespace airlift
