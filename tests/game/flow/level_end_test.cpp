// The end of a level, from its OnFinishGame on: money, best stars, the rope choreography and the
// win or lose panel six seconds later.
#include <algorithm>

#include <gtest/gtest.h>

#include "engine/animation/animator.h"
#include "engine/core/log.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/image.h"
#include "engine/ui/text_label.h"
#include "tests/game/flow/flow_fixture.h"

namespace flow_test {
namespace {

// Level 1 of config/game.json pays 50; its end sequence lasts T = 3 s.
constexpr int kRevenue = 50;
// The rope timings below are worked out from this value: the turns are (T - 0.5) / 3 apart for
// three ropes, and the forced ragdoll comes at T - 0.15 s. If the level's entry changes, this
// constant must change with it. The panels' six seconds are separate.
constexpr float kExplosion = 3.0f;

TEST(LevelEndMoney, AWinPaysTheRevenueAtOnceAndALossNeverPays) {
  for (const bool won : {true, false}) {
    FlowFixture f;
    f.Prefs().SetInt("Money", 100);
    f.Enter(1);
    f.Play();
    f.Finish(won);
    // Read without a step in between, so the payment has to happen inside the signal's handling.
    // The second read, after 7 s, is past the opening of the end panel and shows that it pays
    // nothing more.
    EXPECT_EQ(f.Prefs().GetInt("Money", 0), won ? 100 + kRevenue : 100) << (won ? "win" : "loss");
    f.harness.StepSeconds(7.0);
    EXPECT_EQ(f.Prefs().GetInt("Money", 0), won ? 100 + kRevenue : 100) << (won ? "win" : "loss");
  }
}

// The level is decided by its first signal; later ones only stop shooting.
TEST(LevelEndMoney, ASecondFinishSignalPaysNothingMoreAndOpensNoSecondPanel) {
  // One gap falls before the rope sequence begins at 0.15 s and the other after it, so repeats are
  // tried both while the sequence is waiting and while it is running.
  for (const double gap : {0.05, 0.5}) {
    FlowFixture f;
    f.Enter(1);
    f.Play();
    f.Finish(true);
    f.harness.StepSeconds(gap);
    f.Finish(true);
    f.Finish(false);
    EXPECT_EQ(f.Prefs().GetInt("Money", 0), kRevenue) << "gap " << gap;
    // 6.5 s is counted from the late signals, so a panel opened by one of them would also be up by
    // now, not just the one from the first win.
    f.harness.StepSeconds(6.5);
    EXPECT_EQ(f.Prefs().GetInt("Money", 0), kRevenue);
    EXPECT_TRUE(f.Screens()->winPanel->ActiveSelf());
    EXPECT_FALSE(f.Screens()->losePanel->ActiveSelf()) << "gap " << gap;
  }
}

TEST(LevelEndMoney, TheWinPanelCountsTheEarningsUpFromZero) {
  FlowFixture f;
  f.Enter(1);
  f.Play();
  f.Finish(true);
  std::vector<std::string> shown;
  // The counter starts with the win and not with the panel: these 80 frames are over long before
  // the six seconds. It adds one dollar a frame, so 50 frames reach "$50" and the rest show that
  // it stops there.
  for (int i = 0; i < 80; ++i) {
    f.harness.Step();
    const std::string text = f.Screens()->_winMoneyEarned->text;
    // Only changes are stored, which makes the list the sequence of distinct amounts.
    if (shown.empty() || shown.back() != text) shown.push_back(text);
  }
  ASSERT_GE(shown.size(), 50u);
  EXPECT_EQ(shown[0], "$1");
  EXPECT_EQ(shown[1], "$2");
  EXPECT_EQ(shown.back(), "$50");
}

// Best stars are only ever raised; a loss earns none.
TEST(LevelEndStars, TheBestStarsOfALevelAreKeptAtTheirMaximum) {
  struct Case {
    int stored;  // -1: none
    int bots;
    int attached;
    bool won;
    int expected;
  };
  // Two of three bots earn two stars: that leaves a stored 3 alone but raises a stored 1 to 2. A
  // loss counts as zero, so a stored 2 stays, and where nothing was stored a 0 is written, told
  // apart from a missing key by the -1 fallback.
  const Case cases[] = {{-1, 2, 2, true, 3}, {3, 3, 2, true, 3}, {1, 3, 2, true, 2},
                        {2, 2, 1, false, 2}, {-1, 2, 1, false, 0}};
  for (const Case& c : cases) {
    FlowFixture f;
    if (c.stored >= 0) f.Prefs().SetInt("Level1", c.stored);
    // Not a helicopter level, so recording the last bot cannot decide it; the result comes from
    // Finish alone.
    f.Enter(1, c.bots, /*heliLevel=*/false);
    f.Play();
    for (int i = 0; i < c.attached; ++i) f.Controller()->AddBotToList(f.BotAt(i));
    f.Finish(c.won);
    EXPECT_EQ(f.Prefs().GetInt("Level1", -1), c.expected) << "stored " << c.stored << ", " << c.attached << "/"
                                                         << c.bots << (c.won ? " won" : " lost");
  }
}

TEST(LevelEndPanels, TheWinPanelOpensSixSecondsAfterTheSignalAndFadesAndPopsIn) {
  FlowFixture f;
  f.Enter(1, 3, /*heliLevel=*/false);
  f.Play();
  f.Controller()->AddBotToList(f.BotAt(0));
  f.Controller()->AddBotToList(f.BotAt(1));
  f.Finish(true);
  // 5.95 s is just short of the six seconds and the next 0.1 s crosses them, leaving the panel at
  // most about 0.05 s into its fade. That is why the first alpha sampled below must still be low.
  f.harness.StepSeconds(5.95);
  EXPECT_FALSE(f.Screens()->winPanel->ActiveSelf());
  EXPECT_TRUE(f.Screens()->gameplayPanel->ActiveSelf());
  f.harness.StepSeconds(0.1);
  ASSERT_TRUE(f.Screens()->winPanel->ActiveSelf());

  // On the way in: the panel fades up and its card overshoots before settling.
  auto* group = f.Screens()->winPanel->GetComponent<airlift::CanvasGroup>();
  airlift::Transform& card = f.Screens()->winPanel->FindChild("Card")->GetTransform();
  std::vector<float> alphas;
  float largestCard = 0.0f;
  // Values are sampled before each step, so the first is the state right after opening. Half a
  // second of frames has to contain the whole fade as well as the card's overshoot and its return
  // to 1.
  for (int i = 0; i < 30; ++i) {
    alphas.push_back(group->alpha);
    largestCard = std::max(largestCard, card.LocalScale().x);
    f.harness.Step();
  }
  EXPECT_LT(alphas.front(), 0.3f);
  EXPECT_TRUE(std::is_sorted(alphas.begin(), alphas.end()));
  EXPECT_FLOAT_EQ(alphas.back(), 1.0f);
  EXPECT_GT(largestCard, 1.02f);
  EXPECT_FLOAT_EQ(card.LocalScale().x, 1.0f);
  EXPECT_FALSE(f.Screens()->gameplayPanel->ActiveSelf());
  EXPECT_FALSE(f.Screens()->losePanel->ActiveSelf());

  // Two of three bots: the first two stars turn gold, one after the other.
  f.harness.StepSeconds(1.0);
  // The extra second lets the stars finish one after the other; checked sooner, the second could
  // still be changing colour or size.
  const auto stars = f.Screens()->starsParent->GetComponentsInChildren<airlift::Image>();
  ASSERT_EQ(stars.size(), 3u);
  EXPECT_EQ(stars[0]->color, f.Screens()->_fullStarColor);
  EXPECT_EQ(stars[1]->color, f.Screens()->_fullStarColor);
  EXPECT_NE(stars[2]->color, f.Screens()->_fullStarColor);
  EXPECT_FLOAT_EQ(stars[1]->GetTransform().LocalScale().x, 1.0f);
}

TEST(LevelEndPanels, ALossShowsTheLosePanelAtSixSecondsAndLeavesTheWinPanelAlone) {
  FlowFixture f;
  f.Enter(1);
  f.Play();
  f.Finish(false);
  f.harness.StepSeconds(5.95);
  EXPECT_FALSE(f.Screens()->losePanel->ActiveSelf());
  f.harness.StepSeconds(0.1);
  EXPECT_TRUE(f.Screens()->losePanel->ActiveSelf());
  f.harness.Step(3);
  EXPECT_FALSE(f.Screens()->winPanel->ActiveSelf());
  EXPECT_FALSE(f.Screens()->gameplayPanel->ActiveSelf());
  // The stars sit under the win panel, which stays inactive after a loss, so the search has to
  // include inactive objects or the loop would have nothing to check.
  for (const airlift::Image* star : f.Screens()->starsParent->GetComponentsInChildren<airlift::Image>(true)) {
    EXPECT_NE(star->color, f.Screens()->_fullStarColor);
  }
  auto* animator = f.harness.Find("Bootstrap/Canvas")->GetComponent<airlift::Animator>();
  EXPECT_TRUE(animator->GetBool("Lose"));
  EXPECT_FALSE(animator->GetBool("Gameplay"));
  EXPECT_TRUE(animator->IsInState("Lose"));
}

// The ropes, last fastened first: each gets a checker, is pulled in to 70 % (then its bots
// fall) and on to 1 m, where "Finished" is logged; at T - 0.15 s every checker lets go.
TEST(LevelEndRopes, TheRopesArePulledInFromTheLastFastenedToTheFirst) {
  FlowFixture f;
  f.Enter(1);
  f.Play();
  GameController& controller = *f.Controller();
  std::vector<airlift::RopeActor*> ropes;
  for (int i = 0; i < 3; ++i) {
    // The lengths are 4, 5 and 6 m in order of fastening, so index 2 is both the last fastened and
    // the longest, and its 70 % mark is 4.2 m.
    ropes.push_back(&f.AddRope(4.0f + static_cast<float>(i), "Rope " + std::to_string(i)));
    controller.AddRopeToList(*ropes.back());
  }
  // Gives null until the controller has put a checker on the rope, so it also tells whether that
  // rope's turn has come.
  auto checker = [&](int i) { return ropes[static_cast<size_t>(i)]->Owner().GetComponent<RopeLengthChecker>(); };
  f.Finish(true);
  f.harness.StepSeconds(0.1);
  EXPECT_EQ(checker(2), nullptr) << "nothing before 0.15 s";
  f.harness.StepSeconds(0.1);
  ASSERT_NE(checker(2), nullptr) << "the last fastened rope first";
  EXPECT_EQ(checker(2)->_gameController.Get(), &controller);
  EXPECT_EQ(checker(1), nullptr);

  // The pull-in shortens the rope every frame.
  std::vector<float> lengths;
  for (int i = 0; i < 20; ++i) {
    lengths.push_back(ropes[2]->RestLength());
    f.harness.Step();
  }
  EXPECT_TRUE(std::is_sorted(lengths.rbegin(), lengths.rend()));
  EXPECT_LT(lengths.back(), lengths.front() * 0.9f);

  const double spacing = (kExplosion - 0.5) / 3.0;  // the ropes' turns
  // The spacing is 2.5 / 3 = 0.833 s, so the second turn comes at 0.15 + 0.833 = 0.983 s. The test
  // has already used 0.2 s and 20 frames, 0.533 s in all; this step of 0.5 s lands at 1.033 s,
  // 0.05 s after the turn. One more spacing then lands just after the third.
  f.harness.StepSeconds(0.15 + spacing - 0.2 - 20.0 / 60.0 + 0.05);
  ASSERT_NE(checker(1), nullptr) << "the middle rope after one spacing";
  EXPECT_EQ(checker(0), nullptr);
  EXPECT_EQ(checker(2)->ragdollCalls, 1) << "its bots fell after the first pull-in";
  EXPECT_NEAR(checker(2)->lengthAtRagdoll, 0.7f * 6.0f, 0.1f);
  f.harness.StepSeconds(spacing);
  ASSERT_NE(checker(0), nullptr);

  f.harness.StepSeconds(4.0);
  for (int i = 0; i < 3; ++i) {
    // At least one and not exactly one: besides the call at 70 %, a checker can also get the
    // forced one at T - 0.15 s.
    EXPECT_GE(checker(i)->ragdollCalls, 1) << "rope " << i;
    EXPECT_NEAR(ropes[static_cast<size_t>(i)]->RestLength(), 1.0f, 0.05f) << "rope " << i;
  }
  EXPECT_EQ(f.harness.Log().Count("Finished"), 3u);
}

TEST(LevelEndRopes, ARopeWithACheckerIsSkippedWithoutAPauseAndTheForcedRagdollComesAtTMinusAFraction) {
  FlowFixture f;
  f.Enter(1);
  f.Play();
  GameController& controller = *f.Controller();
  airlift::RopeActor& first = f.AddRope(3.0f, "First");
  airlift::RopeActor& second = f.AddRope(3.0f, "Second");
  controller.AddRopeToList(first);
  controller.AddRopeToList(second);
  // The second rope was fastened last and would go first, but it already has a checker. The
  // controller must pass over it at once, so the first rope gets its checker at the opening 0.15
  // s.
  second.Owner().AddComponent<RopeLengthChecker>();
  f.Finish(false);  // a loss runs the same choreography
  f.harness.StepSeconds(0.2);
  ASSERT_NE(first.Owner().GetComponent<RopeLengthChecker>(), nullptr) << "no pause for the skipped rope";
  EXPECT_EQ(second.Owner().GetComponents<RopeLengthChecker>().size(), 1u);
  EXPECT_EQ(second.Owner().GetComponent<RopeLengthChecker>()->ragdollCalls, 0) << "not the controller's checker";
  EXPECT_FLOAT_EQ(second.RestLength(), 3.0f) << "and not pulled in";

  // The forced call reaches every checker the controller added, at T - 0.15 s.
  RopeLengthChecker& added = *first.Owner().GetComponent<RopeLengthChecker>();
  // Stops at 3 - 0.15 - 0.05 = 2.8 s, just before the forced call at 2.85 s; the 0.1 s step below
  // crosses it. Counting on both sides separates that call from the rope's own at 70 %.
  f.harness.StepSeconds(kExplosion - 0.15 - 0.2 - 0.05);
  const int before = added.ragdollCalls;
  EXPECT_EQ(before, 1) << "from its own pull-in to 70 %";
  f.harness.StepSeconds(0.1);
  EXPECT_EQ(added.ragdollCalls, before + 1);
}

}  // namespace
}  // namespace flow_test
