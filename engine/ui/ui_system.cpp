/*
 * Passes the pointer input and screen size to the scene's EventSystem, if it has one.
 */
#include "engine/ui/ui_system.h"

#include "engine/core/engine.h"
#include "engine/core/scene.h"
#include "engine/input/input.h"
#include "engine/render/drawable.h"
#include "engine/ui/event_system.h"

namespace airlift {

void UiSystem::UiEvents(Engine& engine, Scene& scene) {
  EventSystem* events = scene.FindService<EventSystem>();
  if (!events) return;
  const Screen* screen = engine.FindService<Screen>();
  // Without a Screen service, the size of a default-constructed Screen is used.
  const glm::vec2 size = screen ? glm::vec2(screen->size) : glm::vec2(Screen{}.size);
  events->Process(engine.FindService<Input>(), size);
}

}  // namespace airlift
