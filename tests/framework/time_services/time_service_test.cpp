/*
 * Checks the order in which TimeService ticks its updaters, what happens when the list changes
 * during a pass, and that TimeServiceMono passes engine frames on to it. Updaters write their
 * names to a shared journal, which is then compared with the expected order of calls. The service
 * is given references to locals, so each updater must exist for as long as it is ticked.
 */
#include "framework/time_services/time_service.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/scene.h"
#include "engine/core/scene_object.h"
#include "framework/time_services/time_service_mono.h"

namespace Template::Scripts::TimeServices {
namespace {

struct Journal {
  std::vector<std::string> calls;
};

class Named final : public IUpdater {
 public:
  Named(std::string name, Journal& journal, std::function<void()> action = {})
      : _name(std::move(name)), _journal(journal), _action(std::move(action)) {}
  void OnUpdate(const float& deltaTime) override {
    _journal.calls.push_back(_name);
    lastDelta = deltaTime;
    // Runs after the call is recorded, so an updater that removes itself still appears in the
    // journal.
    if (_action) _action();
  }
  float lastDelta = -1.0f;

 private:
  std::string _name;
  Journal& _journal;
  std::function<void()> _action;
};

// The list a, b, a loses its first a and becomes b, a; removing the last one would leave a, b. An
// updater that was never registered changes nothing, so the count stays at 2.
TEST(TimeService, TicksInRegistrationOrderDuplicatesIncluded) {
  Journal journal;
  TimeService service;
  Named a("a", journal), b("b", journal);
  service.Register(a);
  service.Register(b);
  service.Register(a);
  service.UpdateFromMono(0.25f);
  EXPECT_EQ(journal.calls, (std::vector<std::string>{"a", "b", "a"}));
  EXPECT_EQ(b.lastDelta, 0.25f);

  journal.calls.clear();
  service.UnRegister(a);  // the first registration only
  service.UpdateFromMono(0.25f);
  EXPECT_EQ(journal.calls, (std::vector<std::string>{"b", "a"}));
  Named stranger("stranger", journal);
  service.UnRegister(stranger);
  EXPECT_EQ(service.Count(), 2u);
}

TEST(TimeService, ChangesDuringAPassFollowTheLiveList) {
  Journal journal;
  TimeService service;
  Named late("late", journal);
  Named adder("adder", journal, [&] { service.Register(late); });
  service.Register(adder);
  service.UpdateFromMono(0.1f);
  // Registered during the pass, ticked in it.
  EXPECT_EQ(journal.calls, (std::vector<std::string>{"adder", "late"}));

  Journal second;
  TimeService other;
  Named c("c", second);
  // Lets the action refer to the updater it is being built into; it is set before the first pass
  // runs the action.
  Named* self = nullptr;
  Named leaver("leaver", second, [&] { other.UnRegister(*self); });
  self = &leaver;
  Named after("after", second);
  other.Register(leaver);
  other.Register(after);
  other.Register(c);
  // leaver stands first and removes itself, after slides into its place, and the pass goes on to
  // the second place, where c now stands.
  other.UpdateFromMono(0.1f);
  // Removing itself shifts the list: the next one misses this pass.
  EXPECT_EQ(second.calls, (std::vector<std::string>{"leaver", "c"}));
}

TEST(TimeServiceMono, TicksItsServiceEveryFrameWithTheFrameStep) {
  airlift::Engine engine;  // headless: frames of exactly 1/60 s
  airlift::Scene& scene = engine.Scenes().CreateScene("time");
  auto& mono = scene.CreateObject("Time").AddComponent<TimeServiceMono>();
  Journal journal;
  Named updater("u", journal);
  mono.Register(updater);
  for (int i = 0; i < 3; ++i) engine.Frame();
  EXPECT_EQ(journal.calls.size(), 3u);
  EXPECT_FLOAT_EQ(updater.lastDelta, 1.0f / 60.0f);
  mono.UnRegister(updater);
  engine.Frame();
  // The frame after UnRegister must leave the count at 3.
  EXPECT_EQ(journal.calls.size(), 3u);
}

}  // namespace
}  // namespace Template::Scripts::TimeServices
