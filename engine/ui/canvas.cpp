/*
 * Fits a tree of UI elements to the screen, draws it and finds what lies under a point. A root
 * canvas turns the screen size into a scale and places everything below it; nested canvases pass
 * layout and scale questions up to the root but draw and hit-test their own graphics. Draw and
 * Raycast share one walk, so drawing order and hit order agree. Draw lays out anew first, whereas
 * Raycast relies on the places left by the last layout.
 */
#include "engine/ui/canvas.h"

#include <algorithm>
#include <cmath>

#include "engine/core/engine.h"
#include "engine/core/scene.h"
#include "engine/core/transform.h"
#include "engine/reflect/type_registry.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/event_system.h"
#include "engine/ui/graphic.h"
#include "engine/ui/horizontal_layout_group.h"
#include "engine/ui/rect_transform.h"

namespace airlift {
namespace {
const TypeRegistration<Canvas> registration("Canvas");

bool HasOwnCanvas(const SceneObject& object) {
  // A disabled nested canvas does not count, so its graphics are walked as part of the canvas
  // above.
  const Canvas* canvas = object.GetComponent<Canvas>();
  return canvas && canvas->Enabled();
}

// Visits the graphics below `object` in draw order with the canvas-group state they are
// under. Inactive objects and nested canvases (which draw themselves) are skipped.
template <class Visit>
void Walk(const SceneObject& object, CanvasGroupState above, bool isCanvasRoot, Visit& visit) {
  if (!object.ActiveInHierarchy() || object.IsDestroying()) return;
  // The starting object carries the canvas being walked; without the isCanvasRoot exception the
  // walk would stop there at once.
  if (!isCanvasRoot && HasOwnCanvas(object)) return;
  const CanvasGroupState state = CanvasGroup::Apply(object, above);
  for (const auto& component : object.Components()) {
    const auto* graphic = dynamic_cast<const Graphic*>(component.get());
    if (!graphic || !graphic->Enabled() || graphic->IsDestroying()) continue;
    if (const RectTransform* rect = graphic->GetRectTransform()) visit(*graphic, *rect, state);
  }
  // Children come after their parent's own graphics, and later siblings after earlier ones, so
  // they draw on top.
  for (const auto& child : object.Children()) Walk(*child, state, false, visit);
}

// Top-down, including inactive objects, so that every element has its place before it
// first shows; a layout group places its children before they lay themselves out.
void LayoutTree(SceneObject& object, const UiFrame& frame) {
  if (auto* group = object.GetComponent<HorizontalLayoutGroup>();
      group && group->Enabled() && object.ActiveInHierarchy()) {
    group->Arrange(frame);
  }
  for (const auto& child : object.Children()) {
    if (RectTransform* rect = child->GetComponent<RectTransform>()) {
      rect->ApplyLayout(frame);
      LayoutTree(*child, rect->FrameIn(frame));
    } else {
      // An object without a RectTransform breaks the chain of frames: elements below it start from
      // a default UiFrame.
      LayoutTree(*child, UiFrame{});
    }
  }
}

CanvasGroupState StateAbove(const SceneObject& object) {
  // A walk may start at a nested canvas, and the groups above it must still apply.
  const SceneObject* parent = object.Parent();
  return parent ? CanvasGroup::StateAt(*parent) : CanvasGroupState{};
}
}  // namespace

void Canvas::Describe(TypeBuilder<Canvas>& t) {
  t.Base<Component>()
      .Field("referenceResolution", &Canvas::referenceResolution)
      .Field("matchWidthOrHeight", &Canvas::matchWidthOrHeight)
      .Field("sortingOrder", &Canvas::sortingOrder);
}

float Canvas::ScaleFactorFor(glm::vec2 screen, glm::vec2 reference, float match) {
  // Sizes of zero or less would break the division or the logarithm, so they give a neutral scale
  // of 1.
  if (screen.x <= 0.0f || screen.y <= 0.0f || reference.x <= 0.0f || reference.y <= 0.0f) return 1.0f;
  const float t = std::clamp(match, 0.0f, 1.0f);
  const float logWidth = std::log2(screen.x / reference.x);
  const float logHeight = std::log2(screen.y / reference.y);
  // Blending logarithms makes doubling one side and halving the other cancel out. For a 4000x1000
  // screen, a 1000x1000 reference and match 0.5, the logarithms are 2 and 0, the blend is 1 and
  // the scale is 2; match 0 gives 4 and match 1 gives 1.
  return std::exp2(logWidth + (logHeight - logWidth) * t);
}

bool Canvas::IsRoot() const {
  const SceneObject* parent = Owner().Parent();
  // The search starts at the parent, as starting at the owner would find this canvas itself.
  return !parent || !parent->GetComponentInParent<Canvas>();
}

Canvas* Canvas::RootCanvas() {
  Canvas* root = this;
  for (const SceneObject* o = Owner().Parent(); o; o = o->Parent()) {
    // No early exit: the last canvas found on the way up is the outermost one.
    if (Canvas* canvas = o->GetComponent<Canvas>()) root = canvas;
  }
  return root;
}

glm::vec2 Canvas::ScreenSize() const {
  if (!IsRoot()) return const_cast<Canvas*>(this)->RootCanvas()->ScreenSize();
  // The size given to the last Layout comes first, then the engine's Screen. With neither, the
  // reference resolution stands in, which makes the scale 1.
  if (_screenSize.x > 0.0f && _screenSize.y > 0.0f) return _screenSize;
  if (const Engine* engine = GetEngine()) {
    if (const Screen* screen = engine->FindService<Screen>()) return glm::vec2(screen->size);
  }
  return referenceResolution;
}

float Canvas::ScaleFactor() const {
  if (!IsRoot()) return const_cast<Canvas*>(this)->RootCanvas()->ScaleFactor();
  return ScaleFactorFor(ScreenSize(), referenceResolution, matchWidthOrHeight);
}

void Canvas::Layout(glm::vec2 screenSize) {
  if (!IsRoot()) {
    // Laying out a nested canvas lays out the whole tree from its root, since its place depends on
    // the frames above it.
    RootCanvas()->Layout(screenSize);
    return;
  }
  // Must be stored before ScaleFactor is called, which reads it through ScreenSize and would
  // otherwise use the previous size.
  _screenSize = screenSize;
  const float scale = ScaleFactor();
  Transform& t = GetTransform();
  // The canvas origin sits at the screen's centre, (960, 540) on a 1920x1080 screen. Position,
  // rotation and scale are overwritten on each layout, so changes made to them elsewhere do not
  // last.
  t.SetPosition({screenSize * 0.5f, 0.0f});
  t.SetRotation(glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
  t.SetLocalScale(glm::vec3(scale));
  LayoutTree(Owner(), {CanvasSize(), glm::vec2(0.5f)});
}

void Canvas::Draw(RenderFrame& frame, const DrawContext& context) {
  // Again here: Update and LateUpdate may have moved things since the UI events step.
  Layout(glm::vec2(context.screenSize));
  auto emit = [&frame](const Graphic& graphic, const RectTransform& rect, const CanvasGroupState& state) {
    // A fully transparent group emits nothing, but Raycast does not look at alpha, so its graphics
    // can still be hit unless blocksRaycasts is off.
    if (state.alpha <= 0.0f) return;
    graphic.Emit(frame, rect.Placement(), state.alpha);
  };
  Walk(Owner(), StateAbove(Owner()), true, emit);
}

void Canvas::Raycast(glm::vec2 screen, std::vector<UiHit>& hits) {
  // The caller may pass a list that already holds hits from other canvases; those before this
  // index keep their order.
  const size_t first = hits.size();
  int depth = 0;
  auto test = [&](const Graphic& graphic, const RectTransform& rect, const CanvasGroupState& state) {
    // Counted before the tests, so depth is the place in draw order even when graphics are passed
    // over: if the second of three is no raycast target, the hits have depths 2 and 0 after the
    // reversal.
    const int at = depth++;
    if (!graphic.raycastTarget || !state.blocksRaycasts || !rect.ContainsScreenPoint(screen)) return;
    UiHit& hit = hits.emplace_back();
    hit.object.Reset(&graphic.Owner());
    hit.graphic.Reset(const_cast<Graphic*>(&graphic));
    hit.canvas.Reset(this);
    hit.screenPosition = screen;
    hit.sortingOrder = sortingOrder;
    hit.depth = at;
  };
  Walk(Owner(), StateAbove(Owner()), true, test);
  // Walked bottom to top; callers want the topmost first.
  std::reverse(hits.begin() + static_cast<std::ptrdiff_t>(first), hits.end());
}

void Canvas::OnEnable() {
  Scene* scene = GetScene();
  if (!scene) return;
  // Nested canvases register as well, which is why Walk can leave their graphics to them.
  scene->Service<DrawableRegistry>().Add(*this);
  scene->Service<EventSystem>().AddCanvas(*this);
}

void Canvas::OnDisable() {
  Scene* scene = GetScene();
  if (!scene) return;
  if (auto* drawables = scene->FindService<DrawableRegistry>()) drawables->Remove(*this);
  if (auto* events = scene->FindService<EventSystem>()) events->RemoveCanvas(*this);
}

}  // namespace airlift
