#pragma once

#include <algorithm>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/core/scene.h"
#include "engine/input/input.h"
#include "engine/input/scripted_input.h"
#include "engine/render/drawable.h"
#include "engine/render/render_frame.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_system.h"

namespace airlift::ui_test {

// An engine with the UI system, scripted pointer input, a Screen service and an empty
// running scene, with helpers to build UI in code.
class UiFixture : public ::testing::Test {
 protected:
  UiFixture() {
    poller = std::make_unique<InputPoller>(engine, pointer);
    engine.AddSystem(*poller);
    engine.AddSystem(ui);
    screen = &engine.SetService(std::make_unique<Screen>());
    scene = &engine.Scenes().CreateScene("ui");
  }

  void SetScreen(int width, int height) { screen->size = {width, height}; }

  SceneObject& MakeCanvas(const std::string& name = "Canvas", int sortingOrder = 0) {
    SceneObject& object = scene->CreateObject(name);
    object.AddComponent<Canvas>().sortingOrder = sortingOrder;
    return object;
  }

  // A child element with centred anchors unless told otherwise.
  static RectTransform& MakeElement(SceneObject& parent, const std::string& name, glm::vec2 anchoredPosition,
                                    glm::vec2 size, glm::vec2 anchorMin = glm::vec2(0.5f),
                                    glm::vec2 anchorMax = glm::vec2(0.5f)) {
    SceneObject& object = parent.CreateChild(name);
    auto& rect = object.AddComponent<RectTransform>();
    rect.anchorMin = anchorMin;
    rect.anchorMax = anchorMax;
    rect.anchoredPosition = anchoredPosition;
    rect.sizeDelta = size;
    return rect;
  }

  static Image& MakeImage(SceneObject& parent, const std::string& name, glm::vec2 anchoredPosition, glm::vec2 size) {
    return MakeElement(parent, name, anchoredPosition, size).Owner().AddComponent<Image>();
  }

  void Layout() { EventSystem::Of(*scene).Layout(glm::vec2(screen->size)); }

  // What the renderer would be handed: the scene's drawables by layer, in registration order.
  RenderFrame Draw() {
    RenderFrame frame;
    auto drawables = scene->Service<DrawableRegistry>().All();
    std::stable_sort(drawables.begin(), drawables.end(),
                     [](const Drawable* a, const Drawable* b) { return a->DrawLayer() < b->DrawLayer(); });
    for (Drawable* d : drawables) d->Draw(frame, DrawContext{screen->size});
    return frame;
  }

  // Declared before the engine: systems must outlive it.
  UiSystem ui;
  ScriptedInput pointer;
  std::unique_ptr<InputPoller> poller;
  Engine engine;
  Screen* screen = nullptr;
  Scene* scene = nullptr;
};

}  // namespace airlift::ui_test
