/*
 * Registers the rope drawing switch with the type registry and describes no properties.
 */
#include "engine/rope/rope_renderer.h"

#include "engine/reflect/type_registry.h"

namespace airlift {

static const TypeRegistration<RopeRenderer> registration("RopeRenderer");

void RopeRenderer::Describe(TypeBuilder<RopeRenderer>&) {}

}  // namespace airlift
