#include <gtest/gtest.h>

#include "engine/physics/physics_handle.h"

namespace airlift {
namespace {

struct Thing {
  int value = 0;
};

// A slot given to a new entry no longer answers to the handles of the one it held.
TEST(PhysicsHandleTest, ReusedSlotsDoNotAnswerToOldHandles) {
  HandleTable<Thing> table;
  Thing a{1}, b{2}, c{3};
  const auto ha = table.Add(a);
  const auto hb = table.Add(b);
  EXPECT_EQ(table.Get(ha), &a);
  table.Remove(ha);
  EXPECT_EQ(table.Get(ha), nullptr);
  const auto hc = table.Add(c);
  EXPECT_EQ(hc.index, ha.index);  // the slot is reused...
  EXPECT_EQ(table.Get(ha), nullptr);  // ...under a new generation
  EXPECT_EQ(table.Get(hc), &c);
  table.Remove(ha);  // a stale handle removes nothing
  EXPECT_EQ(table.Get(hc), &c);
  EXPECT_EQ(table.Get(PhysicsHandle<Thing>{}), nullptr);
  EXPECT_EQ(table.Get(PhysicsHandle<Thing>{99, 1}), nullptr);
  // Live entries stay in the order they were added.
  ASSERT_EQ(table.Items().size(), 2u);
  EXPECT_EQ(table.Items()[0], &b);
  EXPECT_EQ(table.Items()[1], &c);
  table.Remove(hb);
  ASSERT_EQ(table.Items().size(), 1u);
  EXPECT_EQ(table.Items()[0], &c);
  table.Remove(hc);
  EXPECT_TRUE(table.Empty());
}

}  // namespace
}  // namespace airlift
