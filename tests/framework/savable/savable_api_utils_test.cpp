/*
 * Exercises the helpers that maintain one table of a store, a 16-bit count beside parallel arrays
 * of ids and values, on plain local vectors with no store, file or thread. Most tests pass the
 * same count and arrays through a chain of calls, so later expectations rest on what earlier calls
 * left behind. An id and its value share a position, which is why both arrays are compared after
 * changes.
 */
#include "framework/savable/savable_api_utils.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace Template::Scripts::Savable {
namespace {

using Ids = std::vector<std::uint16_t>;
using Texts = std::vector<std::string>;

// Yields 1, 2, 3, ... and counts its reads.
class CountingReader final : public IByteReader<int> {
 public:
  // The pre-increment makes each value equal the number of reads so far, so one counter proves
  // both order and amount: four reads yield 1, 2, 3, 4 and leave `reads` at 4.
  int Read() override { return ++reads; }
  bool IsAbleToRead() override { return true; }
  int reads = 0;
};

TEST(SavableAPIUtilsTest, CreateReadsExactlyCountValuesInOrder) {
  CountingReader none;
  EXPECT_TRUE(SavableAPIUtils::Create<int>(0, none).empty());
  EXPECT_EQ(none.reads, 0);

  CountingReader reader;
  EXPECT_EQ(SavableAPIUtils::Create<int>(4, reader), (std::vector<int>{1, 2, 3, 4}));
  EXPECT_EQ(reader.reads, 4);
}

TEST(SavableAPIUtilsTest, UpdateAppendsNewIdsLastAndOverwritesInPlace) {
  std::uint16_t count = 0;
  Ids ids;
  Texts values;
  ASSERT_TRUE(SavableAPIUtils::Update(count, ids, values, std::uint16_t{7}, std::string("a")));
  EXPECT_EQ(count, 1);
  EXPECT_EQ(ids, Ids{7});
  EXPECT_EQ(values, Texts{"a"});

  ASSERT_TRUE(SavableAPIUtils::Update(count, ids, values, std::uint16_t{3}, std::string("b")));
  // Taken after the second append, because growing a vector may move its storage. The next call
  // only overwrites id 7, so both addresses must survive it.
  const std::uint16_t* idStorage = ids.data();
  const std::string* valueStorage = values.data();
  ASSERT_TRUE(SavableAPIUtils::Update(count, ids, values, std::uint16_t{7}, std::string("c")));
  EXPECT_EQ(count, 2);
  EXPECT_EQ(ids, (Ids{7, 3}));
  EXPECT_EQ(values, (Texts{"c", "b"}));
  // An existing id is overwritten where it is: no new arrays.
  EXPECT_EQ(ids.data(), idStorage);
  EXPECT_EQ(values.data(), valueStorage);
}

TEST(SavableAPIUtilsTest, DeleteClosesTheGapAndIgnoresAbsentIds) {
  std::uint16_t count = 3;
  Ids ids{1, 2, 3};
  Texts values{"one", "two", "three"};
  // An absent id must leave the count at 3: a count that disagrees with its arrays makes Encode
  // throw.
  SavableAPIUtils::Delete(ids, values, count, std::uint16_t{9});
  EXPECT_EQ(count, 3);
  EXPECT_EQ(ids, (Ids{1, 2, 3}));

  SavableAPIUtils::Delete(ids, values, count, std::uint16_t{2});
  EXPECT_EQ(count, 2);
  EXPECT_EQ(ids, (Ids{1, 3}));
  EXPECT_EQ(values, (Texts{"one", "three"}));

  // A deleted id that returns is a new entry: 2 goes to the end, not back between 1 and 3.
  ASSERT_TRUE(SavableAPIUtils::Update(count, ids, values, std::uint16_t{2}, std::string("again")));
  EXPECT_EQ(ids, (Ids{1, 3, 2}));

  std::uint16_t single = 1;
  Ids onlyId{5};
  std::vector<double> onlyValue{2.5};
  SavableAPIUtils::Delete(onlyId, onlyValue, single, std::uint16_t{5});
  EXPECT_EQ(single, 0);
  EXPECT_TRUE(onlyId.empty());
  EXPECT_TRUE(onlyValue.empty());
}

TEST(SavableAPIUtilsTest, GetValueReturnsTheStoredValueOrAppendsTheDefault) {
  std::uint16_t count = 0;
  Ids ids;
  std::vector<std::int64_t> values;
  EXPECT_EQ(SavableAPIUtils::GetValue<std::int64_t>(count, ids, values, 3, 5), 5);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(ids, Ids{3});
  EXPECT_EQ(values, std::vector<std::int64_t>{5});
  // Now stored: a different default does not replace it.
  EXPECT_EQ(SavableAPIUtils::GetValue<std::int64_t>(count, ids, values, 3, 8), 5);
  EXPECT_EQ(count, 1);
}

// Duplicates come only from damaged files; reads and overwrites take the first, Delete the last.
TEST(SavableAPIUtilsTest, DuplicateIdsFirstForReadsLastForDelete) {
  std::uint16_t count = 3;
  Ids ids{4, 9, 4};
  Texts values{"a", "b", "c"};
  EXPECT_EQ(SavableAPIUtils::GetValue(count, ids, values, std::uint16_t{4}, std::string("d")), "a");
  ASSERT_TRUE(SavableAPIUtils::Update(count, ids, values, std::uint16_t{4}, std::string("a2")));
  EXPECT_EQ(values, (Texts{"a2", "b", "c"}));
  // Id 4 sits at positions 0 and 2. Removing position 2 leaves the overwritten "a2" in place, so
  // the id is still present after one Delete.
  SavableAPIUtils::Delete(ids, values, count, std::uint16_t{4});
  EXPECT_EQ(count, 2);
  EXPECT_EQ(ids, (Ids{4, 9}));
  EXPECT_EQ(values, (Texts{"a2", "b"}));
}

// A 16-bit count cannot pass 65535: a new id is refused, existing ones still change.
TEST(SavableAPIUtilsTest, AFullTableRefusesNewIdsOnly) {
  std::uint16_t count = SavableAPIUtils::kMaxCount;
  Ids ids(count);
  std::vector<int> values(count);
  for (std::size_t i = 0; i < ids.size(); ++i) {
    ids[i] = static_cast<std::uint16_t>(i);  // 0..65534; 65535 is the only free id
    values[i] = static_cast<int>(i);
  }

  // There are 65536 possible ids but room for 65535 entries, so a full table without duplicates
  // lacks exactly one id.
  EXPECT_FALSE(SavableAPIUtils::Update(count, ids, values, std::uint16_t{65535}, 1));
  EXPECT_EQ(count, SavableAPIUtils::kMaxCount);
  EXPECT_EQ(ids.size(), SavableAPIUtils::kMaxCount);
  EXPECT_EQ(values.size(), SavableAPIUtils::kMaxCount);

  bool refused = false;
  // The caller still gets its default, 77, though nothing was stored; the flag is what tells this
  // from a stored value.
  EXPECT_EQ(SavableAPIUtils::GetValue(count, ids, values, std::uint16_t{65535}, 77, &refused), 77);
  EXPECT_TRUE(refused);
  EXPECT_EQ(ids.size(), SavableAPIUtils::kMaxCount);

  EXPECT_TRUE(SavableAPIUtils::Update(count, ids, values, std::uint16_t{100}, -1));
  EXPECT_EQ(values[100], -1);
  // `refused` is still true from the earlier call, so this also proves that a successful lookup
  // resets it.
  EXPECT_EQ(SavableAPIUtils::GetValue(count, ids, values, std::uint16_t{200}, 0, &refused), 200);
  EXPECT_FALSE(refused);

  // After a delete there is room again.
  SavableAPIUtils::Delete(ids, values, count, std::uint16_t{0});
  // The same call that was refused above now succeeds: the delete left 65534 entries, and this one
  // fills the last place again.
  EXPECT_TRUE(SavableAPIUtils::Update(count, ids, values, std::uint16_t{65535}, 1));
  EXPECT_EQ(count, SavableAPIUtils::kMaxCount);
  EXPECT_EQ(ids.back(), 65535);
}

}  // namespace
}  // namespace Template::Scripts::Savable
