/*
 * Checks how AdsSystem components share one static provider and pass its answer to the caller's
 * callback. A base AdsSystem falls back to the fake provider, while ScriptedAdsSystem installs one
 * whose availability and result come from the globals below. Those globals must be set before the
 * component is added, because they are read in its Init. The provider outlives a single component,
 * so the fixture resets it before and after each test.
 */
#include "framework/ads/ads_system.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/scene.h"
#include "engine/core/scene_object.h"
#include "framework/ads/fake_ads_provider.h"

namespace Template::Scripts::Ads {
namespace {

// Answers with a fixed availability and result, counting what it is asked.
class ScriptedProvider final : public IAdsProvider {
 public:
  ScriptedProvider(bool available, bool result) : _available(available), _result(result) {}
  void Init() override { ++inits; }
  bool IsAvailable() override { return _available; }
  void ShowAds(std::function<void(bool)> onFinish) override {
    ++shows;
    // The callback runs inside ShowAds, so a test can read the answer as soon as the call returns.
    if (onFinish) onFinish(_result);
  }
  int inits = 0;
  int shows = 0;

 private:
  bool _available;
  bool _result;
};

// Non-owning view of the provider handed over last. It may be used only while AdsSystem still
// holds that provider, not after a reset.
ScriptedProvider* installed = nullptr;
bool nextAvailable = true;
bool nextResult = true;

class ScriptedAdsSystem final : public AdsSystem {
 protected:
  void Init() override {
    auto provider = std::make_unique<ScriptedProvider>(nextAvailable, nextResult);
    // The raw pointer is taken before the move, since the unique_ptr is null afterwards.
    installed = provider.get();
    provider->Init();
    InstallProvider(std::move(provider));
  }
};

class AdsSystemTest : public ::testing::Test {
 protected:
  void SetUp() override { AdsSystem::ResetProvider(); }
  void TearDown() override { AdsSystem::ResetProvider(); }
  template <class T = AdsSystem>
  T& Add() {
    return scene.CreateObject("Ads").AddComponent<T>();
  }
  airlift::Engine engine;
  airlift::Scene& scene = engine.Scenes().CreateScene("ads");
};

TEST_F(AdsSystemTest, PlaceholderAnswersTrueBeforeShowAdsReturns) {
  AdsSystem& ads = Add();
  // With nothing installed, adding a plain AdsSystem ends up with the fake provider.
  ASSERT_NE(dynamic_cast<FakeAdsProvider*>(AdsSystem::Provider()), nullptr);
  EXPECT_TRUE(ads.IsAvailable());
  std::vector<bool> answers;
  ads.ShowAds([&](bool success) { answers.push_back(success); });
  EXPECT_EQ(answers, std::vector<bool>{true});
  ads.ShowAds();  // no callback: nothing to call, nothing breaks
  ads.ShowAds(nullptr);
  EXPECT_EQ(answers.size(), 1u);
}

TEST_F(AdsSystemTest, OneProviderServesEveryLaterAdsSystem) {
  Add<ScriptedAdsSystem>();
  ScriptedProvider* first = installed;
  ASSERT_EQ(AdsSystem::Provider(), first);
  EXPECT_EQ(first->inits, 1);
  // A later scene's AdsSystem, even the base one, keeps the provider.
  airlift::Scene& later = engine.Scenes().CreateScene("later");
  AdsSystem& again = later.CreateObject("Ads").AddComponent<AdsSystem>();
  EXPECT_EQ(AdsSystem::Provider(), first);
  again.ShowAds([](bool) {});
  EXPECT_EQ(first->shows, 1);
  EXPECT_EQ(first->inits, 1);
}

TEST_F(AdsSystemTest, AnswerFollowsTheProvider) {
  struct Case {
    bool available;
    bool result;
    bool expectedAnswer;
    int expectedShows;
  };
  // In the third case the provider would answer true, yet it is unavailable: the caller gets false
  // and the provider's ShowAds is not reached, hence 0 shows.
  for (const Case& c : {Case{true, true, true, 1}, Case{true, false, false, 1}, Case{false, true, false, 0}}) {
    SCOPED_TRACE(testing::Message() << "available " << c.available << ", result " << c.result);
    // Without this reset the second and third passes would keep the first pass's provider and its
    // settings.
    AdsSystem::ResetProvider();
    nextAvailable = c.available;
    nextResult = c.result;
    ScriptedAdsSystem& ads = Add<ScriptedAdsSystem>();
    // An empty optional tells a callback that never ran apart from one that answered false.
    std::optional<bool> answer;
    ads.ShowAds([&](bool success) { answer = success; });
    EXPECT_EQ(answer, c.expectedAnswer);
    EXPECT_EQ(installed->shows, c.expectedShows);
  }
  // These are globals, so the last case's false availability would otherwise carry over into tests
  // that run later.
  nextAvailable = nextResult = true;
}

}  // namespace
}  // namespace Template::Scripts::Ads
