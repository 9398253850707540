#include <gtest/gtest.h>

#include "framework/signal/signal_bus.h"
#include "framework/signal/structs.h"
#include "tests/support/allocation_count.h"

namespace Template::Scripts::Signal {
namespace {

using airlift::testing::allocationCount;

class Counter : public airlift::Object {
 public:
  int plays = 0;
  int finishes = 0;
  void OnPlay(Structs::OnPlayLevel) { ++plays; }
  void OnFinish(const Structs::OnFinishGame&) { ++finishes; }
};

// Once the lists exist, firing allocates nothing: not with object and plain subscribers, values
// that hold Refs, re-entrant firing of the same and other types, or a subscriber that has died.
TEST(SignalBusAllocation, FiringAllocatesNothing) {
  SignalBus bus;
  Counter counter;
  auto gone = std::make_unique<Counter>();
  int loads = 0;
  int attaches = 0;
  int depth = 0;
  bus.Sub<Structs::OnPlayLevel>(counter, &Counter::OnPlay);
  bus.Sub<Structs::OnPlayLevel>(*gone, &Counter::OnPlay);
  bus.Sub<Structs::OnPlayLevel>([&](Structs::OnPlayLevel) {
    if (depth++ > 0) return;
    bus.Fire(Structs::OnPlayLevel{});
    bus.Fire(Structs::OnLevelLoadSignal{3, 250});
    bus.Fire(Structs::OnAttachObject{});
  });
  bus.Sub<Structs::OnLevelLoadSignal>([&](Structs::OnLevelLoadSignal s) { loads += s.Money; });
  bus.Sub<Structs::OnAttachObject>([&](Structs::OnAttachObject s) { attaches += s.attachedObject ? 0 : 1; });
  bus.Sub<Structs::OnFinishGame>(counter, &Counter::OnFinish);
  gone.reset();
  bus.Fire(Structs::OnPlayLevel{});  // first use of every list
  depth = 0;

  const long before = allocationCount.load();
  ASSERT_GT(before, 0);  // the counter sees this program's allocations
  for (int i = 0; i < 100; ++i) {
    bus.Fire(Structs::OnPlayLevel{});
    bus.Fire(Structs::OnFinishGame{{}, true, 0});
    depth = 0;
  }
  EXPECT_EQ(allocationCount.load(), before);
  EXPECT_EQ(counter.plays, 202);
  EXPECT_EQ(counter.finishes, 100);
  EXPECT_EQ(loads, 101 * 250);
  EXPECT_EQ(attaches, 101);
}

}  // namespace
}  // namespace Template::Scripts::Signal
