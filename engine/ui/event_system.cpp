#include "engine/ui/event_system.h"

#include <algorithm>

#include "engine/core/insertion_sort.h"
#include "engine/input/input.h"
#include "engine/render/drawable.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"

namespace airlift {

void EventSystem::DropStale() {
  auto stale = [this](const auto& ref) { return !ref || ref->GetScene() != &_scene; };
  std::erase_if(_canvases, stale);
  std::erase_if(_buttons, stale);
}

const std::vector<Ref<Canvas>>& EventSystem::Canvases() {
  DropStale();
  // Stable: equal sorting orders keep the order of enabling, as the renderer draws them.
  InsertionSort(_canvases.begin(), _canvases.end(),
                [](const Ref<Canvas>& a, const Ref<Canvas>& b) { return a->sortingOrder < b->sortingOrder; });
  return _canvases;
}

void EventSystem::AddCanvas(Canvas& canvas) {
  if (std::find(_canvases.begin(), _canvases.end(), &canvas) == _canvases.end()) _canvases.emplace_back(&canvas);
}

void EventSystem::RemoveCanvas(Canvas& canvas) {
  std::erase_if(_canvases, [&](const Ref<Canvas>& ref) { return !ref || ref == &canvas; });
}

void EventSystem::AddButton(Button& button) {
  if (std::find(_buttons.begin(), _buttons.end(), &button) == _buttons.end()) _buttons.emplace_back(&button);
}

void EventSystem::RemoveButton(Button& button) {
  std::erase_if(_buttons, [&](const Ref<Button>& ref) { return !ref || ref == &button; });
}

void EventSystem::RaycastAll(glm::vec2 screen, std::vector<UiHit>& hits) {
  // Code may have moved things since the last pass; a pass over a UI tree is cheap.
  Layout();
  Collect(screen, hits);
}

void EventSystem::Collect(glm::vec2 screen, std::vector<UiHit>& hits) {
  hits.clear();
  const auto& canvases = Canvases();
  for (auto it = canvases.rbegin(); it != canvases.rend(); ++it) (*it)->Raycast(screen, hits);
}

bool EventSystem::IsPointOverUi(glm::vec2 screen) {
  RaycastAll(screen, _scratch);
  return std::any_of(_scratch.begin(), _scratch.end(), [](const UiHit& h) { return h.IsValid(); });
}

bool EventSystem::IsPointerOverUi() {
  const Input* input = _scene.GetEngine().FindService<Input>();
  return input && IsPointOverUi(input->MousePosition());
}

Button* EventSystem::ButtonAt(glm::vec2 screen) {
  Layout();
  return ButtonUnder(screen);
}

Button* EventSystem::ButtonUnder(glm::vec2 screen) {
  Collect(screen, _scratch);
  if (_scratch.empty()) return nullptr;
  // Like a click bubbling up: the image or label hit may be a child of its button.
  for (const SceneObject* o = _scratch.front().object.Get(); o; o = o->Parent()) {
    for (const auto& component : o->Components()) {
      auto* button = dynamic_cast<Button*>(component.get());
      if (button && button->Enabled() && !button->IsDestroying()) return button;
    }
  }
  return nullptr;
}

void EventSystem::Layout(glm::vec2 screenSize) {
  for (const Ref<Canvas>& canvas : Canvases()) {
    if (canvas->IsRoot()) canvas->Layout(screenSize);
  }
}

void EventSystem::Layout() {
  const Screen* screen = _scene.GetEngine().FindService<Screen>();
  for (const Ref<Canvas>& canvas : Canvases()) {
    if (canvas->IsRoot()) canvas->Layout(screen ? glm::vec2(screen->size) : canvas->ScreenSize());
  }
}

void EventSystem::Process(const Input* input, glm::vec2 screenSize) {
  Layout(screenSize);
  Button* clicked = nullptr;
  bool held = false;
  Button* hovered = nullptr;
  if (input) {
    const glm::vec2 at = input->MousePosition();
    if (input->GetMouseButtonDown(0)) _pressed = ButtonUnder(at);
    if (input->GetMouseButtonUp(0)) {
      Button* pressed = _pressed.Get();
      _pressed = nullptr;
      if (pressed && ButtonUnder(at) == pressed && pressed->IsInteractable()) clicked = pressed;
    }
    held = input->GetMouseButton(0) && _pressed;
    if (held) hovered = ButtonUnder(at);
  }
  Button* pressed = _pressed.Get();
  // Layout dropped the stale entries, and nothing since has run a callback.
  for (const Ref<Button>& ref : _buttons) {
    Button* button = ref.Get();
    button->SetPressedLook(held && button == pressed && button == hovered);
  }
  // Last: the listeners may change the UI, destroy the button or request a scene load.
  if (clicked) clicked->Click();
}

}  // namespace airlift
