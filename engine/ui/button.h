#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/color.h"
#include "engine/core/component.h"
#include "engine/core/ref.h"

namespace airlift {

class Graphic;
template <class C>
class TypeBuilder;

// A click listener written in data: a registered method (TypeBuilder::Method) of a component.
// In a data file: { "target": "game/controller:GameController", "method": "OnPlay" }; without
// ":Type" the first component of the object whose type has the method is taken.
struct ButtonCall {
  Ref<Object> target;
  std::string method;
};

// A clickable element. A click is a press and a release of the primary pointer over this
// same button while it is interactable (the EventSystem drives it; see event_system.h). On a
// click the data's calls run first, in order, then the listeners added in code, in order;
// an exception in one is logged with the object's name and the next still runs.
//
// The target graphic (the Graphic on this object unless set) is tinted: pressedColor while
// the pointer holds it down over it, disabledColor while it is not interactable.
class Button final : public Component {
 public:
  static void Describe(TypeBuilder<Button>& t);

  using ListenerId = uint64_t;

  bool interactable = true;
  Color normalColor{1.0f, 1.0f, 1.0f, 1.0f};
  Color pressedColor{0.78f, 0.78f, 0.78f, 1.0f};
  Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};
  Ref<Graphic> targetGraphic;
  std::vector<ButtonCall> onClick;

  // Returns an id for RemoveListener. Listeners may add or remove listeners while a click
  // runs; the change applies from the next click.
  ListenerId AddListener(std::function<void()> listener);
  // False when no listener has that id.
  bool RemoveListener(ListenerId id);
  // Removes the listeners added in code; the data's calls stay.
  void RemoveAllListeners() { _listeners.clear(); }
  size_t ListenerCount() const { return _listeners.size(); }

  // Interactable, live, and every canvas group on it and above it lets it be.
  bool IsInteractable() const;
  // Runs the click's calls and listeners at once, whatever the pointer does.
  void Click();

  bool IsPressed() const { return _pressed; }
  Graphic* TargetGraphic() const;

  // Called by the EventSystem each frame: the pressed look and the tint.
  void SetPressedLook(bool pressed);

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  std::vector<std::pair<ListenerId, std::function<void()>>> _listeners;
  ListenerId _nextId = 1;
  bool _pressed = false;
};

}  // namespace airlift
