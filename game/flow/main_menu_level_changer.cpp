/*
 * Runs one button of the level strip. ObtainLevelData hands it a level number and star count, and
 * installs the press handler that loads the scene. Start then saves the background's own colour
 * and draws the stars, and from there each physics step recomputes one factor that drives scale,
 * background opacity and star opacity together.
 */
#include "game/flow/main_menu_level_changer.h"

#include <algorithm>
#include <string>

#include "engine/core/engine.h"
#include "engine/core/scene_object.h"
#include "engine/core/screen.h"
#include "engine/reflect/type_registry.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/text_label.h"

static const airlift::TypeRegistration<MainMenuLevelChanger> registration("MainMenuLevelChanger");

namespace {

airlift::Color Multiply(const airlift::Color& a, const airlift::Color& b) {
  return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a};
}

}  // namespace

void MainMenuLevelChanger::Describe(airlift::TypeBuilder<MainMenuLevelChanger>& t) {
  t.Base<airlift::Behaviour>();
  t.Field("numberOfStars", &MainMenuLevelChanger::numberOfStars)
      .Field("starsParent", &MainMenuLevelChanger::starsParent)
      .Field("background", &MainMenuLevelChanger::background)
      .Field("filledStar", &MainMenuLevelChanger::filledStar)
      .Field("filledStarColor", &MainMenuLevelChanger::filledStarColor)
      .Field("levelIndex", &MainMenuLevelChanger::levelIndex)
      .Field("showLogs", &MainMenuLevelChanger::showLogs);
}

void MainMenuLevelChanger::ObtainLevelData(int32_t levelID, int32_t starsNumber) {
  if (auto* button = Owner().GetComponent<airlift::Button>()) {
    // The listener may outlive this component, so it holds a Ref and tests it before loading; the
    // level number is captured by value.
    const airlift::Ref<MainMenuLevelChanger> self(this);
    button->AddListener([self, levelID] {
      if (self && self->GetEngine()) self->GetEngine()->Scenes().LoadScene(levelID);
    });
  }
  numberOfStars = starsNumber;
  if (levelIndex) levelIndex->text = std::to_string(levelID);
}

void MainMenuLevelChanger::Start() {
  // Saved before any tint, because FixedUpdate multiplies from this colour. Multiplying the
  // current one would compound: 0.7, then 0.49, and so on towards clear.
  if (background) _backgroundColor = background->color;
  FillStars(numberOfStars, airlift::Color{1.0f, 1.0f, 1.0f, 1.0f});
  ReadScreenWidth();
}

void MainMenuLevelChanger::ReadScreenWidth() {
  const airlift::Engine* engine = GetEngine();
  const airlift::Screen* screen = engine ? engine->FindService<airlift::Screen>() : nullptr;
  // Without an engine or screen the last width stays; at the initial 0, CarouselFactor answers
  // with its minimum.
  if (screen) _screenWidth = static_cast<float>(screen->size.x);
}

float MainMenuLevelChanger::CarouselFactor(float x, float screenWidth) {
  const float half = screenWidth * 0.5f;
  if (half <= 0.0f) return MinimumFactor;
  // On a 1000 px screen half is 500: x = 400 gives 0.8 and x = 625 gives 500 / 625 = 0.8, while x
  // = 250 gives 0.5, raised to 0.7. A negative x takes the first branch and is raised as well.
  const float f = x < half ? x / half : half / x;
  return std::max(f, MinimumFactor);
}

void MainMenuLevelChanger::FixedUpdate() {
  // Read afresh: a window resized (or a phone turned) since the start moves the centre.
  ReadScreenWidth();
  const float f = CarouselFactor(GetTransform().Position().x, _screenWidth);
  GetTransform().SetLocalScale(glm::vec3(f));
  if (background) background->color = Multiply(_backgroundColor, airlift::Color{1.0f, 1.0f, 1.0f, f});
  FillStars(numberOfStars, airlift::Color{1.0f, 1.0f, 1.0f, f});
}

void MainMenuLevelChanger::FillStars(int32_t amount, const airlift::Color& color) {
  if (!starsParent) return;
  const std::vector<airlift::Image*> images = starsParent->GetComponentsInChildren<airlift::Image>(false);
  // Negative amounts become 0 before the cast, since -1 as size_t would be huge and fill every
  // star. An amount of 5 with 3 images fills 3.
  const size_t filled = std::min(images.size(), static_cast<size_t>(std::max(amount, 0)));
  for (size_t i = 0; i < filled; ++i) {
    images[i]->sprite = filledStar;
    images[i]->color = Multiply(filledStarColor, color);
    images[i]->GetTransform().SetLocalScale(glm::vec3(1.0f, 1.0f, 0.0f));
  }
}
