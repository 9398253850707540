/*
 * Exercises two process-wide object pools: a plain one with a single queue, and one that keeps a
 * separate queue per kind, keyed by a shared pointer. Objects enter through SetInPool and leave
 * through GetFromPool, which turns to a callback when nothing is waiting. The plain pool's
 * callback returns the object itself, while the per-kind pool's callback has to pool one and the
 * lookup is then repeated. The element type counts its enter and exit calls, so a case can compare
 * what an object was told with what the pool stored.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/utils/pool.h"
#include "framework/utils/pool_with_so.h"

namespace Template::Scripts::Utils {
namespace {

class Bullet final : public IPoolObject {
 public:
  explicit Bullet(std::string name) : name(std::move(name)) {}
  void OnEnterPool() override { ++entered; }
  void OnExitPool() override { ++exited; }
  std::string name;
  int entered = 0;
  int exited = 0;
};

struct Kind {
  std::string label;
};

using Bullets = Pool<Bullet>;
using KindBullets = PoolWithSO<Kind, Bullet>;

class PoolTest : public ::testing::Test {
 protected:
  // The pools are process-wide: every case starts from empty ones.
  void SetUp() override {
    Bullets::ForceClearAll();
    KindBullets::ForceClearAll();
  }
  void TearDown() override { SetUp(); }
};

// A factory-made object goes straight to the caller without passing through the pool, so its exit
// count stays 0. With no factory either, the result is null.
TEST_F(PoolTest, EmptyPoolAsksTheFactoryOnceAndSkipsOnExit) {
  int made = 0;
  std::shared_ptr<Bullet> got = Bullets::GetFromPool([&] {
    ++made;
    return std::make_shared<Bullet>("new");
  });
  EXPECT_EQ(made, 1);
  ASSERT_NE(got, nullptr);
  EXPECT_EQ(got->name, "new");
  EXPECT_EQ(got->exited, 0);
  EXPECT_EQ(Bullets::GetFromPool(nullptr), nullptr);
}

TEST_F(PoolTest, FirstPooledIsFirstOut) {
  auto a = std::make_shared<Bullet>("a");
  auto b = std::make_shared<Bullet>("b");
  Bullets::SetInPool(a);
  Bullets::SetInPool(b);
  auto never = [] { return std::shared_ptr<Bullet>(); };
  EXPECT_EQ(Bullets::GetFromPool(never), a);
  EXPECT_EQ(Bullets::GetFromPool(never), b);
  EXPECT_EQ(a->entered, 1);
  EXPECT_EQ(a->exited, 1);
  EXPECT_EQ(Bullets::Count(), 0u);
}

// The duplicate check guards only the storage: the object hears of both calls, but one entry is
// kept, so it cannot be handed to two callers.
TEST_F(PoolTest, PoolingTwiceTellsTwiceButKeepsOne) {
  auto a = std::make_shared<Bullet>("a");
  Bullets::SetInPool(a);
  Bullets::SetInPool(a);
  EXPECT_EQ(a->entered, 2);
  EXPECT_EQ(Bullets::Count(), 1u);
}

TEST_F(PoolTest, ClearingForgetsWithoutTelling) {
  auto a = std::make_shared<Bullet>("a");
  std::weak_ptr<Bullet> watch = a;
  Bullets::SetInPool(a);
  // Leaves the pool as sole owner, otherwise the weak pointer could not show when the pool lets
  // go.
  a.reset();
  EXPECT_FALSE(watch.expired());  // the pool keeps it alive
  Bullets::ForceClearAll();
  EXPECT_TRUE(watch.expired());
  EXPECT_EQ(Bullets::Count(), 0u);
}

// Both kinds carry the label "same", so a key compared by value would merge the two queues and
// hand out r for blue.
TEST_F(PoolTest, KindsStayApartEvenWhenTheirIdsAreEqualInValue) {
  auto red = std::make_shared<const Kind>(Kind{"same"});
  auto blue = std::make_shared<const Kind>(Kind{"same"});
  auto r = std::make_shared<Bullet>("r");
  auto b = std::make_shared<Bullet>("b");
  KindBullets::SetInPool(red, r);
  KindBullets::SetInPool(blue, b);
  KindBullets::SetInPool(red, r);  // once per kind
  EXPECT_EQ(r->entered, 2);
  EXPECT_EQ(KindBullets::Count(red), 1u);
  EXPECT_EQ(KindBullets::GetFromPool(blue, {}), b);
  EXPECT_EQ(KindBullets::GetFromPool(red, {}), r);
  EXPECT_EQ(r->exited, 1);
}

TEST_F(PoolTest, UnseenKindIsFilledByOnMissingOnce) {
  auto kind = std::make_shared<const Kind>(Kind{"k"});
  auto made = std::make_shared<Bullet>("made");
  int calls = 0;
  auto fill = [&] {
    ++calls;
    KindBullets::SetInPool(kind, made);
  };
  EXPECT_EQ(KindBullets::GetFromPool(kind, fill), made);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(made->entered, 1);
  EXPECT_EQ(made->exited, 1);
  // An emptied kind asks again.
  EXPECT_EQ(KindBullets::GetFromPool(kind, fill), made);
  EXPECT_EQ(calls, 2);
}

TEST_F(PoolTest, OnMissingThatPoolsNothingGivesNull) {
  auto kind = std::make_shared<const Kind>(Kind{"k"});
  int calls = 0;
  EXPECT_EQ(KindBullets::GetFromPool(kind, [&] { ++calls; }), nullptr);
  EXPECT_EQ(KindBullets::GetFromPool(kind, nullptr), nullptr);
  EXPECT_EQ(calls, 1);
  KindBullets::SetInPool(kind, std::make_shared<Bullet>("x"));
  KindBullets::ForceClearAll();
  EXPECT_EQ(KindBullets::Count(kind), 0u);
}

}  // namespace
}  // namespace Template::Scripts::Utils
