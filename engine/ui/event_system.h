#pragma once

#include <vector>

#include <glm/vec2.hpp>

#include "engine/core/ref.h"
#include "engine/core/scene.h"

namespace airlift {

class Button;
class Canvas;
class Graphic;
class Input;

// One element under a point. The Refs read empty once their targets are gone.
struct UiHit {
  Ref<SceneObject> object;
  Ref<Graphic> graphic;
  Ref<Canvas> canvas;  // the canvas that cast the ray
  glm::vec2 screenPosition{0.0f};
  int sortingOrder = 0;
  int depth = 0;  // draw order within its canvas; higher is on top

  bool IsValid() const { return canvas && object; }
};

// The UI of one scene: its canvases and buttons, ray casts, and the pointer's effect on
// buttons. The UiSystem runs Process at step 4 of the frame, before Update, so a click's
// listeners run before any behaviour's Update in the same frame.
class EventSystem final : public SceneService {
 public:
  explicit EventSystem(Scene& scene) : _scene(scene) {}
  static EventSystem& Of(Scene& scene) { return scene.Service<EventSystem>(); }

  // Clears `hits`, then fills it with every raycast target under the screen point (pixels,
  // origin bottom-left), against the current layout (laid out afresh), topmost first: canvases by sorting order, then later-drawn first
  // within a canvas. Targets are enabled graphics with raycastTarget set, on active objects,
  // not below a canvas group that stops ray casts. Reusing one list allocates nothing once it
  // has grown.
  void RaycastAll(glm::vec2 screen, std::vector<UiHit>& hits);
  bool IsPointOverUi(glm::vec2 screen);
  // At the primary pointer's position; false without an Input service.
  bool IsPointerOverUi();
  // The enabled button that takes the pointer at a point: the first one found on the topmost
  // hit's object or its ancestors. Null when the topmost hit has none.
  Button* ButtonAt(glm::vec2 screen);
  Button* PressedButton() const { return _pressed.Get(); }

  // Lays out every root canvas for the screen size (pixels), or for the Screen service's.
  void Layout(glm::vec2 screenSize);
  void Layout();
  // Layout, then the pointer: a press picks the button under it, a release over that same
  // button clicks it if it is still interactable. A press and its release in one frame click.
  void Process(const Input* input, glm::vec2 screenSize);

  // This scene's canvases in draw order: sorting order, then the order they were enabled.
  const std::vector<Ref<Canvas>>& Canvases();
  // Canvases and buttons register while enabled. They are held by Ref: one that is gone, or
  // that moved to another scene, is dropped rather than taken for whatever now lives there.
  void AddCanvas(Canvas& canvas);
  void RemoveCanvas(Canvas& canvas);
  void AddButton(Button& button);
  void RemoveButton(Button& button);

 private:
  // Without laying out first.
  void Collect(glm::vec2 screen, std::vector<UiHit>& hits);
  Button* ButtonUnder(glm::vec2 screen);
  void DropStale();

  Scene& _scene;
  std::vector<Ref<Canvas>> _canvases;
  std::vector<Ref<Button>> _buttons;
  std::vector<UiHit> _scratch;
  Ref<Button> _pressed;
};

}  // namespace airlift
